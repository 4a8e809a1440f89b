// Message and resource catalogues: file lookup, the catalogue reader and the
// building of messages with parameters. The file format is described in
// DRXMsgCatalog.h.
#include "DRXMsgCatalog.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "DRXEnvironment.h"

#ifndef BLX_RESOURCE_DIR
#define BLX_RESOURCE_DIR ""
#endif

namespace drx_detail {
struct CatalogueData {
  std::unordered_map<std::string, std::string> texts;
  int rejected = 0;
};
}  // namespace drx_detail

namespace {

using drx_detail::CatalogueData;

constexpr std::size_t kMaxKey = 256;
constexpr std::size_t kMaxText = 65536;
constexpr long long kMaxFile = 16LL * 1024 * 1024;

bool IsKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool ValidName(const char* name) {
  if (!name || !*name) return false;
  const std::string s(name);
  if (s.size() > kMaxKey || s.find("..") != std::string::npos) return false;
  for (char c : s)
    if (!IsKeyChar(c)) return false;
  return true;
}

void SkipBlanks(const std::string& line, std::size_t& i) {
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
}

// One line of a catalogue: true with key and text for an entry, true with an
// empty key for a blank or comment line, false for a malformed line.
bool ParseLine(std::string line, std::string& key, std::string& text) {
  key.clear();
  text.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.find('\0') != std::string::npos) return false;
  std::size_t i = 0;
  SkipBlanks(line, i);
  if (i == line.size() || line[i] == '#' || line.compare(i, 2, "//") == 0) return true;
  const std::size_t keyStart = i;
  while (i < line.size() && IsKeyChar(line[i])) ++i;
  if (i == keyStart || i - keyStart > kMaxKey) return false;
  std::string k = line.substr(keyStart, i - keyStart);
  SkipBlanks(line, i);
  if (i == line.size() || line[i] != '=') return false;
  ++i;
  SkipBlanks(line, i);
  if (i == line.size() || line[i] != '"') return false;
  ++i;
  std::string t;
  bool closed = false;
  while (i < line.size()) {
    const char c = line[i++];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\') {
      if (i == line.size()) return false;
      const char e = line[i++];
      switch (e) {
        case '"':
          t += '"';
          break;
        case '\\':
          t += '\\';
          break;
        case 'n':
          t += '\n';
          break;
        case 't':
          t += '\t';
          break;
        default:
          return false;
      }
    } else {
      t += c;
    }
    if (t.size() > kMaxText) return false;
  }
  if (!closed) return false;
  SkipBlanks(line, i);
  if (i < line.size() && line[i] == ';') ++i;
  SkipBlanks(line, i);
  if (i < line.size() && line.compare(i, 2, "//") != 0) return false;
  key = std::move(k);
  text = std::move(t);
  return true;
}

// Splits the catalogue into lines while reading, keeping of each line only what
// can be an entry: the limit on a line's length applies to the entry, and a
// comment (a line starting with '#' or "//", or a "//" after the closing quote)
// is recognised as it comes and not kept, whatever its length.
class LineReader {
 public:
  // Takes the next byte of the line (not its newline).
  void Add(char c) {
    if (c == '\0') nul_ = true;
    if (comment_) return;
    if (quoted_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        quoted_ = false;
    } else if (c == '"') {
      quoted_ = true;
    } else if (c == '/' && !line_.empty() && line_.back() == '/') {
      comment_ = true;
    } else if (c == '#' && OnlyBlanks()) {
      comment_ = true;
    }
    if (line_.size() < kMaxLine)
      line_ += c;
    else
      overlong_ = true;
  }
  // The line without its comment, to be parsed unless it is overlong.
  const std::string& Line() const { return line_; }
  bool Overlong() const { return overlong_; }
  bool HasNul() const { return nul_; }
  void Clear() {
    line_.clear();
    overlong_ = nul_ = quoted_ = escaped_ = comment_ = false;
  }

 private:
  // The longest entry: a key, '=', a text of kMaxText bytes each written with an
  // escape, the quotes and ';', with room for blanks.
  static constexpr std::size_t kMaxLine = kMaxKey + kMaxText * 2 + 64;
  bool OnlyBlanks() const {
    for (char k : line_)
      if (k != ' ' && k != '\t') return false;
    return true;
  }
  std::string line_;
  bool overlong_ = false;
  bool nul_ = false;
  bool quoted_ = false;
  bool escaped_ = false;
  bool comment_ = false;
};

std::shared_ptr<const CatalogueData> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto data = std::make_shared<CatalogueData>();
  std::string key, text;
  LineReader reader;
  auto finish = [&]() {
    if (reader.Overlong() || reader.HasNul() || !ParseLine(reader.Line(), key, text)) {
      ++data->rejected;
    } else if (!key.empty() && !data->texts.emplace(key, DRXUnicodeString(text).str()).second) {
      ++data->rejected;
    }
    reader.Clear();
  };
  // The file may have grown since its size was checked: the limit holds while reading too.
  long long total = 0;
  bool pending = false;
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    total += got;
    if (total > kMaxFile) return nullptr;
    for (std::streamsize i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        finish();
        pending = false;
      } else {
        reader.Add(buffer[i]);
        pending = true;
      }
    }
  }
  if (pending) finish();
  return data;
}

struct CacheEntry {
  long long size = -1;
  long long time = -1;
  std::shared_ptr<const CatalogueData> data;
};

// Never destroyed (messages may be built by static objects at the end of the process).
std::map<std::string, CacheEntry>& Cache() {
  static auto* cache = new std::map<std::string, CacheEntry>;
  return *cache;
}

std::vector<std::string> ResourceDirectories() {
  std::vector<std::string> dirs;
  if (const char* env = DRXGetEnv("DRX_RESOURCE_PATH")) {
    std::stringstream ss(env);
    std::string d;
    while (std::getline(ss, d, ':'))
      if (!d.empty()) dirs.push_back(d);
  } else if (*BLX_RESOURCE_DIR) {
    dirs.emplace_back(BLX_RESOURCE_DIR);
  }
  return dirs;
}

// The catalogue `name` with the file extension `ext`, or null.
std::shared_ptr<const CatalogueData> Load(const char* name, const char* ext) {
  if (!ValidName(name)) return nullptr;
  for (const std::string& dir : ResourceDirectories()) {
    const std::string path = dir + "/msg/" + name + ext;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const long long size = static_cast<long long>(info.st_size);
    if (size > kMaxFile) return nullptr;
    const long long time = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    CacheEntry& entry = Cache()[path];
    if (entry.data && entry.size == size && entry.time == time) return entry.data;
    auto data = ReadFile(path);
    if (!data) return nullptr;
    entry = CacheEntry{size, time, data};
    return data;
  }
  return nullptr;
}

std::string Substitute(const std::string& text, const std::string* parameters, int count) {
  if (count < 0) count = 0;
  if (count > 9) count = 9;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/' && i + 2 < text.size() && text[i + 1] == 'P' && text[i + 2] >= '1' && text[i + 2] <= '9') {
      const int n = text[i + 2] - '0';
      if (n <= count) {
        out += parameters[n - 1];
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string SubstituteUnicode(const std::string& text, const DRXUnicodeString* parameters, int count) {
  if (!parameters) count = 0;
  if (count > 9) count = 9;
  std::vector<std::string> p;
  for (int i = 0; i < count; ++i) p.push_back(parameters[i].str());
  return Substitute(text, p.data(), count);
}

}  // namespace

// ---- DRXMsgCatalog ---------------------------------------------------------------------

DRXMsgCatalog::DRXMsgCatalog() = default;
DRXMsgCatalog::~DRXMsgCatalog() = default;

HRESULT DRXMsgCatalog::LoadMsgCatalog(const char* name, const char* /*language*/) {
  data_ = Load(name, ".nls");
  return data_ ? S_OK : E_FAIL;
}

HRESULT DRXMsgCatalog::UnloadMsgCatalog() {
  const bool was = data_ != nullptr;
  data_.reset();
  return was ? S_OK : S_FALSE;
}

bool DRXMsgCatalog::HasKey(const DRXString& key) const {
  return data_ && data_->texts.count(key.str()) != 0;
}

DRXUnicodeString DRXMsgCatalog::GetCatalogMsg(const DRXString& key) const {
  if (!data_) return DRXUnicodeString();
  auto it = data_->texts.find(key.str());
  return it == data_->texts.end() ? DRXUnicodeString() : DRXUnicodeString(it->second);
}

int DRXMsgCatalog::GetRejectedLineCount() const noexcept {
  return data_ ? data_->rejected : 0;
}

DRXUnicodeString DRXMsgCatalog::BuildMessage(const char* catalogue, const char* key, const DRXUnicodeString* parameters,
                                             int count, const char* defaultText) {
  DRXMsgCatalog c;
  if (key && SUCCEEDED(c.LoadMsgCatalog(catalogue)) && c.HasKey(key))
    return DRXMsg::BuildMessage(c.GetCatalogMsg(key), parameters, count);
  return DRXMsg::BuildMessage(DRXUnicodeString(defaultText), parameters, count);
}

DRXUnicodeString DRXMsg::BuildMessage(const DRXUnicodeString& text, const DRXUnicodeString* parameters, int count) {
  return DRXUnicodeString(SubstituteUnicode(text.str(), parameters, count));
}

// ---- DRXRscCatalog ---------------------------------------------------------------------

DRXRscCatalog::DRXRscCatalog() = default;
DRXRscCatalog::~DRXRscCatalog() = default;

HRESULT DRXRscCatalog::LoadRscCatalog(const char* name, const char* /*language*/) {
  data_ = Load(name, ".rsc");
  return data_ ? S_OK : E_FAIL;
}

HRESULT DRXRscCatalog::UnloadRscCatalog() {
  const bool was = data_ != nullptr;
  data_.reset();
  return was ? S_OK : S_FALSE;
}

int DRXRscCatalog::GetCatalogRsc(const DRXString& key, DRXString& result, const DRXString* parameters,
                                 int count) const {
  if (!data_) return 0;
  auto it = data_->texts.find(key.str());
  if (it == data_->texts.end()) return 0;
  if (!parameters) count = 0;
  if (count < 0) count = 0;
  if (count > 9) count = 9;
  std::vector<std::string> p;
  for (int i = 0; i < count; ++i) p.push_back(parameters[i].str());
  result = DRXString(Substitute(it->second, p.data(), count));
  return 1;
}
