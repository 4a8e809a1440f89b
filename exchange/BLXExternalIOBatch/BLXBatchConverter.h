// The batch converter: batchmain's job (read the batch parameters, convert
// each file between part documents and model files in one session, log,
// publish progress, print and return the code), the transfer loop, and the
// path checks shared with the batch dialog.
#pragma once

#include "DRXCollections.h"
#include "DRXUnicodeString.h"

class DRXBatStatePubZPK;

// The whole run of batchmain.
int BLXBatchMain();

// The transfer loop over the three lists (1-based, one entry per transfer):
// the number of failed transfers, 231 when the session cannot be created,
// 232 when the lists differ in length. Messages are appended to `messages`.
int BLXBatchTransferLoop(DRXBatStatePubZPK* publisher, const DRXListValDRXUnicodeString& inputs,
                         const DRXListValDRXUnicodeString& outputTypes, DRXListValDRXUnicodeString& outputFolders,
                         DRXListValDRXUnicodeString& messages);

// Splits an input path into its resolved folder, base name and input type
// (the text after the last dot; both empty without a dot): false when the
// folder is empty, cannot be read or is no folder.
bool BLXBatchParseInputPath(const DRXUnicodeString& path, DRXUnicodeString& folder, DRXUnicodeString& baseName,
                            DRXUnicodeString& inputType);

// Checks an output folder, replacing the text by its resolved form when there
// is one: 0 usable, 1 not a folder, 2 not writable, 3 cannot be read, 4 empty.
int BLXBatchCheckOutputFolder(DRXUnicodeString& folder);

// The output path: the folder, a "/" unless the folder ends with one, the
// base name, "." and the extension.
DRXUnicodeString BLXBatchOutputPath(const DRXUnicodeString& folder, const DRXUnicodeString& baseName,
                                    const DRXUnicodeString& extension);

// Makes the product's model-file reader and writer follow the exchange options.
void BLXBatchInstallExchangeOptions();
