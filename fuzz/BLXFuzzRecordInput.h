// The input of the parameter-record fuzz target, shared with the program that
// writes its seeds: the readers of the engine's persistent records in a fixed
// order, and the byte layout of one input:
//   byte 0   the reader (index into record_readers(), modulo their number)
//   byte 1   the object a two-step record is converted onto (modulo 4)
//   byte 2   the number of ints, byte 3 the number of doubles
//   then the ints (4 bytes each) and the doubles (8 bytes each), in the
//   machine's byte order; counts beyond the bytes given are cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KorArray.h"
#include "KorDMParam.h"
#include "KorGeneralAttribute.h"

namespace blx_fuzz {

enum class RecordKind { Direct, TopoFix, KPSelection, RegionSelection, ReadOnly };

struct RecordReader {
  const char* name;
  KorGeneralAttributeReader read;
  RecordKind kind;
};

inline const std::vector<RecordReader>& record_readers() {
  static const std::vector<RecordReader> readers = {
      {"Topo", &KorDMParam::Topo::map_attribute, RecordKind::Direct},
      {"Proj", &KorDMParam::Proj::map_attribute, RecordKind::Direct},
      {"ProjControl", &KorDMParam::ProjControl::map_attribute, RecordKind::Direct},
      {"GlobMod", &KorDMParam::GlobMod::map_attribute, RecordKind::Direct},
      {"Move", &KorDMParam::Move::map_attribute, RecordKind::Direct},
      {"SelectionInfo", &KorDMParam::SelectionInfo::map_attribute, RecordKind::Direct},
      {"TopoFix", &KorDMParam::TopoFix::map_attribute, RecordKind::TopoFix},
      {"TopoConnect", &KorDMParam::TopoConnect::map_attribute, RecordKind::ReadOnly},
      {"KPSelectionInfo", &KorDMParam::KPSelectionInfo::map_attribute, RecordKind::KPSelection},
      {"RegionSelection", &KorDMParam::RegionSelection::map_attribute, RecordKind::RegionSelection},
      {"FeatureLine", &KorDMParam::FeatureLine::map_attribute, RecordKind::Direct},
  };
  return readers;
}

inline KorGeneralAttributeReader record_reader(const char* name) {
  for (const RecordReader& r : record_readers())
    if (std::string(r.name) == name) return r.read;
  return nullptr;
}

inline KorGeneralAttribute* read_record(KorGeneralAttributeReader reader, const KorArray<int>& ints,
                                        const KorArray<double>& doubles, const KorArray<const KorDbItemKey*>& keys) {
  return reader ? reader(ints, doubles, keys) : nullptr;
}

struct RecordInput {
  std::uint8_t reader = 0;
  std::uint8_t object = 0;
  KorArray<int> ints;
  KorArray<double> doubles;
};

inline bool decode_record_input(const std::uint8_t* data, std::size_t size, RecordInput& input) {
  if (size < 4) return false;
  input.reader = data[0];
  input.object = data[1];
  std::size_t at = 4;
  for (std::size_t i = 0; i < data[2] && at + sizeof(int) <= size; ++i, at += sizeof(int)) {
    int v;
    std::memcpy(&v, data + at, sizeof v);
    input.ints.append(v);
  }
  for (std::size_t i = 0; i < data[3] && at + sizeof(double) <= size; ++i, at += sizeof(double)) {
    double v;
    std::memcpy(&v, data + at, sizeof v);
    input.doubles.append(v);
  }
  return true;
}

inline std::string encode_record_input(std::uint8_t reader, std::uint8_t object, const KorArray<int>& ints,
                                       const KorArray<double>& doubles) {
  std::string bytes;
  bytes.push_back(static_cast<char>(reader));
  bytes.push_back(static_cast<char>(object));
  bytes.push_back(static_cast<char>(ints.size() > 255 ? 255 : ints.size()));
  bytes.push_back(static_cast<char>(doubles.size() > 255 ? 255 : doubles.size()));
  for (std::size_t i = 0; i < ints.size() && i < 255; ++i)
    bytes.append(reinterpret_cast<const char*>(&ints[i]), sizeof(int));
  for (std::size_t i = 0; i < doubles.size() && i < 255; ++i)
    bytes.append(reinterpret_cast<const char*>(&doubles[i]), sizeof(double));
  return bytes;
}

}  // namespace blx_fuzz
