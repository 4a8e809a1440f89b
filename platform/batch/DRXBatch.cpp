// The host batch framework: parameters file, batch interface, log, publisher.
#include "DRXBatch.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "DRXAllocation.h"
#include "DRXEnvironment.h"

// The .def file is a list of DRX_GUID entries. With this meaning of the macro, including it
// defines each identifier here and exports it.
#define DRX_GUID(name, text) DRX_BATCH_API DRX_GUID_DEFINE(name, text)
#include "DRXBatchIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(DRXIBatchValue, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIBatchElementList, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIBatchSection, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIBatchZPK, DRXBaseUnknown)

namespace {

// 16 * 1024 * 1024 is 16777216 bytes. ReadJob checks the size before it allocates the buffer for
// the text.
constexpr std::streamoff kMaxParametersBytes = 16 * 1024 * 1024;
// Limits the direct children of one element, not the elements of the whole document.
constexpr std::size_t kMaxElements = 1000000;
// The root has depth 0, so nine levels (0 to 8) are accepted. This also bounds the recursion of
// ReadElement. The parameters themselves need only depth 2: root, section, entry.
constexpr int kMaxDepth = 8;

// ---- switches

struct Switch {
  // An armed switch lets the given number of calls pass, fails one call, then disarms itself; see
  // DRXBatchShouldFail.
  bool armed = false;
  int successes = 0;
};
// One slot per fail point. Count has no slot, so passing it as a fail point means that the call
// never fails on purpose.
std::array<Switch, static_cast<std::size_t>(DRXBatchFailPoint::Count)> switches;

// ---- XML text

std::string EscapeXml(const std::string& text) {
  std::string out;
  // The unsigned type matters: as a signed char, the bytes of a UTF-8 sequence would be negative
  // and fall under the control character test below.
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (c < 0x20) {
          // Control characters become decimal references, so a line feed is written as "&#10;" and
          // UnescapeXml turns it back into the same byte.
          out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Splits the code point into groups of six bits behind a lead byte. For 0xE9: 0xC0 | 3 gives 0xC3
// and 0x80 | 0x29 gives 0xA9. Surrogates and values above 0x10FFFF are not checked here;
// UnescapeXml refuses them before calling.
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// False for an unknown entity or a reference that is no character.
bool UnescapeXml(const std::string& text, std::string& out) {
  // The output is cleared first and filled along the way, so after a false return it may hold part
  // of the text and must not be used.
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t semi = text.find(';', i);
    // The longest reference accepted below is "#x" with eight digits, which puts the semicolon 11
    // places after the ampersand. The limit of 12 leaves room for that and turns away a stray
    // ampersand with a semicolon far behind it.
    if (semi == std::string::npos || semi - i > 12) return false;
    const std::string entity = text.substr(i + 1, semi - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (entity.size() > 1 && entity[0] == '#') {
      // Only a small x marks hexadecimal, as in XML. "#X41" is read as decimal and refused at the
      // X.
      const bool hex = entity[1] == 'x';
      const std::string digits = entity.substr(hex ? 2 : 1);
      // Eight digits are at most 0xFFFFFFFF, which fits even a 32-bit unsigned long. The sum below
      // therefore cannot wrap round to a valid code point.
      if (digits.empty() || digits.size() > 8) return false;
      unsigned long cp = 0;
      for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        else
          return false;
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
      }
      // Zero, the surrogate range and values beyond the last Unicode code point are not
      // characters, so the whole text is refused.
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      AppendUtf8(out, cp);
    } else {
      return false;
    }
    // Moves to the semicolon; the loop's increment then steps past it.
    i = semi;
  }
  return true;
}

struct XmlNode {
  std::string name;
  std::map<std::string, std::string> attributes;
  // The element's own text with the pieces between its children joined together. Blanks are kept,
  // not trimmed.
  std::string text;
  std::vector<std::unique_ptr<XmlNode>> children;
};

// A small reader of the parameters' XML: elements, attributes in double or
// single quotes, text, comments and the declaration; no DTD, no CDATA.
class XmlReader {
 public:
  // Only a reference is kept, so the text has to outlive the reader.
  explicit XmlReader(const std::string& text) : s_(text) {}

  std::unique_ptr<XmlNode> ReadDocument() {
    SkipMisc();
    if (At("<?xml")) {
      const std::size_t end = s_.find("?>", p_);
      if (end == std::string::npos) return nullptr;
      p_ = end + 2;
    }
    SkipMisc();
    auto root = ReadElement(0);
    if (!root) return nullptr;
    SkipMisc();
    // Something other than blanks and comments after the root, such as a second element, rejects
    // the document.
    return p_ == s_.size() ? std::move(root) : nullptr;
  }

 private:
  // p_ may equal the text size but must not exceed it, because compare throws beyond the end. Near
  // the end the remainder is shorter than the token and simply does not match.
  bool At(const char* t) const { return s_.compare(p_, std::char_traits<char>::length(t), t) == 0; }
  void SkipBlanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
  }
  // Blanks and comments.
  bool SkipMisc() {
    for (;;) {
      SkipBlanks();
      if (!At("<!--")) return true;
      const std::size_t end = s_.find("-->", p_ + 4);
      if (end == std::string::npos) {
        p_ = s_.size();
        return false;
      }
      p_ = end + 3;
    }
  }
  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
  }
  // Returns an empty string and does not move when no name character is found; the callers treat
  // that as a syntax error.
  std::string ReadName() {
    const std::size_t start = p_;
    while (p_ < s_.size() && NameChar(s_[p_])) ++p_;
    return s_.substr(start, p_ - start);
  }

  // Expects p_ on the opening '<' and leaves it just behind the element. A null return travels up
  // through all levels, so one error rejects the whole document.
  std::unique_ptr<XmlNode> ReadElement(int depth) {
    if (depth > kMaxDepth || p_ >= s_.size() || s_[p_] != '<') return nullptr;
    ++p_;
    auto node = std::make_unique<XmlNode>();
    node->name = ReadName();
    if (node->name.empty()) return nullptr;
    for (;;) {
      SkipBlanks();
      if (p_ >= s_.size()) return nullptr;
      if (At("/>")) {
        p_ += 2;
        return node;
      }
      if (s_[p_] == '>') {
        ++p_;
        break;
      }
      const std::string attribute = ReadName();
      SkipBlanks();
      if (attribute.empty() || p_ >= s_.size() || s_[p_] != '=') return nullptr;
      ++p_;
      SkipBlanks();
      if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return nullptr;
      // The value ends at the same kind of quote that opened it, so the other kind may appear
      // inside unescaped.
      const char quote = s_[p_++];
      const std::size_t end = s_.find(quote, p_);
      if (end == std::string::npos) return nullptr;
      std::string value;
      if (!UnescapeXml(s_.substr(p_, end - p_), value)) return nullptr;
      // A repeated attribute overwrites the earlier value.
      node->attributes[attribute] = value;
      p_ = end + 1;
    }
    std::string raw;
    for (;;) {
      if (p_ >= s_.size()) return nullptr;
      if (At("</")) {
        p_ += 2;
        // ReadName takes the longest run of name characters, so "</Files>" does not close "File".
        if (ReadName() != node->name) return nullptr;
        SkipBlanks();
        if (p_ >= s_.size() || s_[p_] != '>') return nullptr;
        ++p_;
        break;
      }
      if (At("<!--")) {
        const std::size_t end = s_.find("-->", p_ + 4);
        if (end == std::string::npos) return nullptr;
        p_ = end + 3;
        // A comment adds nothing to the text around it: "a<!--x-->b" is read as "ab".
        continue;
      }
      // Must come after the tests for "</" and "<!--", which also start with '<'. CDATA and DTD
      // markup end up here too and fail in ReadElement, since '!' cannot begin a name.
      if (s_[p_] == '<') {
        if (node->children.size() >= kMaxElements) return nullptr;
        auto child = ReadElement(depth + 1);
        if (!child) return nullptr;
        node->children.push_back(std::move(child));
        continue;
      }
      const std::size_t next = s_.find('<', p_);
      const std::size_t end = next == std::string::npos ? s_.size() : next;
      raw += s_.substr(p_, end - p_);
      p_ = end;
    }
    // Entities are decoded only now, after the markup has been separated, so an escaped "&lt;" can
    // never be mistaken for the start of a tag.
    if (!UnescapeXml(raw, node->text)) return nullptr;
    return node;
  }

  const std::string& s_;
  std::size_t p_ = 0;
};

// ---- the parameters as read

struct SectionData {
  // Tells a section that is present but empty from one that is absent; BatchZPK refuses only the
  // absent one.
  bool available = false;
  std::vector<std::string> elements;             // File or Folder values, in order
  std::map<std::string, std::string> arguments;  // Arg name -> value
};

struct JobData {
  SectionData input;
  SectionData output;
};

// Does not return null. A missing, oversized or malformed file gives a job with both sections
// unavailable, and the caller notices when it asks for a section.
std::shared_ptr<JobData> ReadJob(const char* path) {
  auto job = std::make_shared<JobData>();
  if (!path || !*path) return job;
  std::ifstream in(path, std::ios::binary);
  if (!in) return job;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg returns -1 and is caught together with the empty file.
  if (size <= 0 || size > kMaxParametersBytes) return job;
  in.seekg(0);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) return job;
  const std::unique_ptr<XmlNode> root = XmlReader(text).ReadDocument();
  if (!root || root->name != "DRXBatchParameters") return job;
  for (const auto& child : root->children) {
    SectionData* section = child->name == "Input" ? &job->input : child->name == "Output" ? &job->output : nullptr;
    // Elements with other names are skipped, and of two sections with the same name only the first
    // is read.
    if (!section || section->available) continue;
    section->available = true;
    // Files and folders keep their order and may repeat. An Arg without a name is dropped, and
    // emplace keeps the first of two with the same name.
    for (const auto& e : child->children) {
      if (e->name == "File" || e->name == "Folder")
        section->elements.push_back(e->text);
      else if (e->name == "Arg" && e->attributes.count("name"))
        section->arguments.emplace(e->attributes.at("name"), e->text);
    }
  }
  return job;
}

// ---- interface objects

class BatchValue : public DRXIBatchValue {
  DRX_DECLARE_CLASS(BatchValue)
 public:
  // The fail point is chosen by whoever creates the value, so one class serves elements and
  // arguments while each can be made to fail separately.
  BatchValue(std::string text, DRXBatchFailPoint failure) : text_(std::move(text)), failure_(failure) {}
  HRESULT GetValue(DRXUnicodeString& text) override {
    if (DRXBatchShouldFail(failure_)) return E_FAIL;
    text = DRXUnicodeString(text_);
    return S_OK;
  }

 private:
  std::string text_;
  DRXBatchFailPoint failure_;
};
DRX_IMPLEMENT_CLASS(BatchValue, DRXIBatchValue)

class BatchElementList : public DRXIBatchElementList {
  DRX_DECLARE_CLASS(BatchElementList)
 public:
  // The job is shared, so a list stays usable after the section and the batch object it came from
  // have been released.
  BatchElementList(std::shared_ptr<JobData> job, bool input) : job_(std::move(job)), input_(input) {}
  HRESULT GetCount(int& count) override {
    if (DRXBatchShouldFail(input_ ? DRXBatchFailPoint::InputCount : DRXBatchFailPoint::OutputCount)) return E_FAIL;
    count = static_cast<int>(Section().elements.size());
    return S_OK;
  }
  HRESULT GetElement(int index, DRXIBatchValue*& element) override {
    // Cleared before anything can fail, so the caller never sees a stale pointer next to an error
    // code.
    element = nullptr;
    if (DRXBatchShouldFail(input_ ? DRXBatchFailPoint::InputElement : DRXBatchFailPoint::OutputElement)) return E_FAIL;
    const auto& elements = Section().elements;
    // Indexes start at 0. The fail point is asked first, so a bad index still uses up one of its
    // permitted successes.
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) return E_INVALIDARG;
    // Only output folder values have a failure point of their own.
    element = DRXNew<BatchValue>(elements[static_cast<std::size_t>(index)],
                                 input_ ? DRXBatchFailPoint::Count : DRXBatchFailPoint::OutputValue);
    return element ? S_OK : E_OUTOFMEMORY;
  }

 private:
  const SectionData& Section() const { return input_ ? job_->input : job_->output; }
  std::shared_ptr<JobData> job_;
  bool input_;
};
DRX_IMPLEMENT_CLASS(BatchElementList, DRXIBatchElementList)

class BatchSection : public DRXIBatchSection {
  DRX_DECLARE_CLASS(BatchSection)
 public:
  BatchSection(std::shared_ptr<JobData> job, bool input) : job_(std::move(job)), input_(input) {}
  HRESULT GetElementList(DRXIBatchElementList*& list) override {
    list = nullptr;
    if (DRXBatchShouldFail(input_ ? DRXBatchFailPoint::InputList : DRXBatchFailPoint::OutputList)) return E_FAIL;
    list = DRXNew<BatchElementList>(job_, input_);
    return list ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetSimpleArg(const DRXString& name, DRXIBatchValue*& argument) override {
    argument = nullptr;
    // Input and output sections share this one fail point, unlike the element lists, which have
    // separate ones.
    if (DRXBatchShouldFail(DRXBatchFailPoint::SimpleArg)) return E_FAIL;
    const auto& arguments = (input_ ? job_->input : job_->output).arguments;
    auto it = arguments.find(name.str());
    // An unknown argument gives the same E_FAIL as a forced failure; callers cannot tell them
    // apart by the code.
    if (it == arguments.end()) return E_FAIL;
    argument = DRXNew<BatchValue>(it->second, DRXBatchFailPoint::SimpleArgValue);
    return argument ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::shared_ptr<JobData> job_;
  bool input_;
};
DRX_IMPLEMENT_CLASS(BatchSection, DRXIBatchSection)

class BatchZPK : public DRXIBatchZPK {
  DRX_DECLARE_CLASS(BatchZPK)
 public:
  explicit BatchZPK(std::shared_ptr<JobData> job) : job_(std::move(job)) {}
  HRESULT GetInputSection(DRXIBatchSection*& section) override { return Get(section, true); }
  HRESULT GetOutputSection(DRXIBatchSection*& section) override { return Get(section, false); }

 private:
  HRESULT Get(DRXIBatchSection*& section, bool input) {
    section = nullptr;
    if (DRXBatchShouldFail(input ? DRXBatchFailPoint::InputSection : DRXBatchFailPoint::OutputSection)) return E_FAIL;
    // This is where an unreadable parameters file first shows, because ReadJob leaves both
    // sections unavailable.
    if (!(input ? job_->input : job_->output).available) return E_FAIL;
    section = DRXNew<BatchSection>(job_, input);
    return section ? S_OK : E_OUTOFMEMORY;
  }
  std::shared_ptr<JobData> job_;
};
DRX_IMPLEMENT_CLASS(BatchZPK, DRXIBatchZPK)

std::string& LogText() {
  // Created on first use, so logging works even from code that runs during static initialization.
  static std::string text;
  return text;
}
std::vector<int>& Published() {
  static std::vector<int> published;
  return published;
}

}  // namespace

// ---- DRXBatchParameters

HRESULT DRXBatchParameters::BeginInput() {
  // Section 1 is input, 2 is output and 0 means that none is open. The Insert and End methods
  // check this number; a Begin call simply sets it, whatever was open before.
  section_ = 1;
  return S_OK;
}

HRESULT DRXBatchParameters::InsertFile(const DRXString& name, const DRXUnicodeString& path,
                                       const DRXUnicodeString& filter, int fileType) {
  if (section_ != 1) return E_FAIL;
  // The fields are kind, name, value, filter, display and type. A file has no display text, so
  // that field stays empty.
  input_.push_back(Entry{"File", name.str(), path.str(), filter.str(), std::string(), fileType});
  return S_OK;
}

HRESULT DRXBatchParameters::EndInput() {
  if (section_ != 1) return E_FAIL;
  section_ = 0;
  return S_OK;
}

HRESULT DRXBatchParameters::BeginOutput() {
  section_ = 2;
  outputBegun_ = true;
  return S_OK;
}

HRESULT DRXBatchParameters::InsertFolder(const DRXString& name, const DRXUnicodeString& folder,
                                         const DRXUnicodeString& display, int fileType,
                                         const DRXUnicodeString& filter) {
  if (section_ != 2) return E_FAIL;
  // The filter is stored before the display text, the reverse of the parameter order.
  output_.push_back(Entry{"Folder", name.str(), folder.str(), filter.str(), display.str(), fileType});
  return S_OK;
}

HRESULT DRXBatchParameters::InsertSimpleArg(const DRXString& name, const DRXUnicodeString& value) {
  // Simple arguments belong to the output section only; inside the input section they are refused.
  if (section_ != 2) return E_FAIL;
  output_.push_back(Entry{"Arg", name.str(), value.str(), std::string(), std::string(), 0});
  return S_OK;
}

HRESULT DRXBatchParameters::EndOutput() {
  if (section_ != 2 || !outputBegun_) return E_FAIL;
  section_ = 0;
  return S_OK;
}

// Writes the form that ReadJob reads back. Both sections are written even without entries, so they
// count as available afterwards. Line breaks and indentation stand only between elements, because
// the reader keeps the text inside an element unchanged.
std::string DRXBatchParameters::ToXml() const {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DRXBatchParameters version=\"1\">\n <Input>\n";
  auto write = [&](const Entry& e) {
    out << "  <" << e.kind << " name=\"" << EscapeXml(e.name) << "\"";
    // An Arg carries only its name and value; type and filter are left out.
    if (e.kind != "Arg") out << " type=\"" << e.type << "\" filter=\"" << EscapeXml(e.filter) << "\"";
    if (e.kind == "Folder") out << " display=\"" << EscapeXml(e.display) << "\"";
    out << ">" << EscapeXml(e.value) << "</" << e.kind << ">\n";
  };
  for (const Entry& e : input_) write(e);
  out << " </Input>\n <Output>\n";
  for (const Entry& e : output_) write(e);
  out << " </Output>\n</DRXBatchParameters>\n";
  return out.str();
}

HRESULT DRXBatchParameters::Save(const char* path) const {
  if (!path || !*path) return E_FAIL;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return E_FAIL;
  out << ToXml();
  // Flushing before the stream is tested makes a failed write, such as on a full disk, show in the
  // returned code instead of being lost in the destructor.
  out.flush();
  return out ? S_OK : E_FAIL;
}

// ---- batch interface

DRXIBatchZPK* DRXOpenBatchParameters(const char* path) {
  // An unreadable file still gives an object. Null means that the object could not be allocated.
  return DRXNew<BatchZPK>(ReadJob(path));
}

DRXIBatchZPK* GetDRXIBatchZPK() {
  if (DRXBatchShouldFail(DRXBatchFailPoint::BatchInterface)) return nullptr;
  const char* path = DRXGetEnv("DRX_BATCH_PARAMETERS");
  if (!path) return nullptr;
  return DRXOpenBatchParameters(path);
}

// ---- log and publisher

void DRXBatchLogZPK::PutInLog(const DRXUnicodeString& text) {
  // The text in memory is extended first and does not depend on the file. Writing to the file is a
  // best effort whose failure is not reported, and no line break is added.
  LogText() += text.str();
  const char* path = DRXGetEnv("DRX_BATCH_LOG");
  if (!path || !*path) return;
  // Opened for appending and closed again on each call, so earlier entries stay and the text is
  // handed over before the call returns.
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fwrite(text.str().data(), 1, text.str().size(), f);
    std::fclose(f);
  }
}

const std::string& DRXBatchLogZPK::GetText() {
  return LogText();
}

void DRXBatchLogZPK::Clear() {
  LogText().clear();
}

DRXBatStatePubZPK* DRXBatStatePubZPK::GetZPKStatePub() {
  // One shared static object: callers must not delete the pointer they get.
  static DRXBatStatePubZPK publisher;
  if (DRXBatchShouldFail(DRXBatchFailPoint::StatePublisher)) return nullptr;
  return &publisher;
}

void DRXBatStatePubZPK::PublishProgress(int percent) {
  // The value is recorded as given, with no range check, and in the order of the calls.
  Published().push_back(percent);
}

const std::vector<int>& DRXBatStatePubZPK::GetPublished() {
  return Published();
}

void DRXBatStatePubZPK::ClearPublished() {
  Published().clear();
}

// ---- frame

DRXBatchFrame::DRXBatchFrame(DRXDialog* parent, const DRXString& name, long style)
    : DRXDlgFrame(parent, name.c_str(), style) {}

HRESULT DRXBatchFrame::WriteBatchParameters(DRXBatchParameters*) {
  return E_FAIL;
}

// ---- switches

void DRXBatchFailNext(DRXBatchFailPoint point, int successes) {
  const auto i = static_cast<std::size_t>(point);
  if (i >= switches.size()) return;
  // With 0 the next call fails; with 2 two calls pass and the third fails; a negative number
  // disarms the switch.
  switches[i].armed = successes >= 0;
  switches[i].successes = successes;
}

void DRXBatchClearFailures() {
  for (Switch& s : switches) s = Switch();
}

// Asking changes the state, so it must be called exactly once per operation. After FailNext(point,
// 1) the answers are false, true, then false again.
bool DRXBatchShouldFail(DRXBatchFailPoint point) {
  const auto i = static_cast<std::size_t>(point);
  if (i >= switches.size() || !switches[i].armed) return false;
  if (switches[i].successes > 0) {
    --switches[i].successes;
    return false;
  }
  // Disarmed before it reports, so a retry of the same operation goes through.
  switches[i].armed = false;
  return true;
}
