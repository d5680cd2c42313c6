/*
 * Streams an OpenStreetMap XML extract into plain vectors and a position map, and folds names to
 * ASCII. read pulls blocks through zlib, parse takes a text from memory, and both push bytes
 * through a Session, whose expat callbacks land in Parser. Parser fills one element at a time,
 * between its start and end tags, and moves it into the caller's Data when the element closes. The
 * first error is kept and stops expat, and the entry points return it as text.
 */
#include "tools/kvtool/map/osm_reader.h"

#include <expat.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace osm {
namespace {

// The tags any builder reads; the others are dropped as they are parsed.
constexpr const char* kKeptTags[] = {"name", "ref", "highway", "oneway", "junction", "place", "boundary",
                                     "admin_level", "leisure", "amenity", "aeroway", "iata",
                                     "aerodrome:type", "type", "maxspeed", "addr:housenumber", "addr:street",
                                     "addr:postcode", "addr:interpolation", "postal_code"};

// Compares whole, case-sensitive keys; a builder that needs another tag finds it missing until the
// key is added to the list.
bool kept(const char* key) {
  for (const char* k : kKeptTags)
    if (std::strcmp(k, key) == 0) return true;
  return false;
}

// expat passes names and values in turn, ended by a null pointer. The returned text belongs to
// expat and lasts only for the current callback, so callers copy or convert it at once.
const char* attribute(const char** attrs, const char* name) {
  for (int i = 0; attrs[i] != nullptr; i += 2)
    if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
  return nullptr;
}

// The whole text must be a number: "12a" fails on the leftover letter and a value beyond 64 bits
// fails through errno, which is why errno is cleared first. out is untouched on failure.
bool integer(const char* text, std::int64_t& out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

bool degrees(const char* text, double limit, std::int32_t& out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // strtod also accepts "nan" and "inf", so finiteness is checked separately. The limit itself is
  // allowed: latitude 90 passes, 95 does not.
  if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > limit) return false;
  // Rounded to the nearest unit: 42.50001 gives 425000.1 and is stored as 425000.
  out = static_cast<std::int32_t>(std::lround(v * 10000.0));
  return true;
}

// The element now open; it decides where a tag, point reference or member goes.
enum class In { None, Node, Way, Relation };

struct Parser {
  Data* data = nullptr;
  In in = In::None;
  TaggedNode node;
  Way way;
  Relation relation;
  std::string error;
  XML_Parser xml = nullptr;

  // Keeps the first reason only. Stopping expat makes the running XML_Parse call return an error,
  // and feed then leaves this message in place instead of expat's own.
  void fail(const std::string& why) {
    if (error.empty()) error = why + " (line " + std::to_string(XML_GetCurrentLineNumber(xml)) + ")";
    XML_StopParser(xml, XML_FALSE);
  }

  // Null outside the three element kinds, so tags found elsewhere are ignored.
  Tags* tags() {
    switch (in) {
      case In::Node: return &node.tags;
      case In::Way: return &way.tags;
      case In::Relation: return &relation.tags;
      default: return nullptr;
    }
  }

  void start(const char* name, const char** attrs) {
    if (std::strcmp(name, "node") == 0) {
      // Starts afresh because the previous node may have been moved into the result, which leaves
      // its contents unspecified. Ways and relations are reset likewise.
      node = TaggedNode{};
      if (!integer(attribute(attrs, "id"), node.id) || !degrees(attribute(attrs, "lat"), 90, node.at.lat) ||
          !degrees(attribute(attrs, "lon"), 180, node.at.lon)) {
        return fail("a node without a sound id and position");
      }
      node.at.lon = -node.at.lon;  // the desk counts longitude positive west
      // Positions are stored at the start tag for every node, tagged or not, since ways refer to
      // them by id. A repeated id overwrites the earlier position.
      data->nodes[node.id] = node.at;
      in = In::Node;
    } else if (std::strcmp(name, "way") == 0) {
      way = Way{};
      if (!integer(attribute(attrs, "id"), way.id)) return fail("a way without an id");
      in = In::Way;
    } else if (std::strcmp(name, "relation") == 0) {
      relation = Relation{};
      if (!integer(attribute(attrs, "id"), relation.id)) return fail("a relation without an id");
      in = In::Relation;
    } else if (std::strcmp(name, "tag") == 0) {
      const char* k = attribute(attrs, "k");
      const char* v = attribute(attrs, "v");
      // A tag that lacks its key or value is skipped without an error, unlike a bad id or
      // reference.
      if (Tags* t = tags(); t != nullptr && k != nullptr && v != nullptr && kept(k)) t->emplace_back(k, v);
    } else if (std::strcmp(name, "nd") == 0 && in == In::Way) {
      std::int64_t ref = 0;
      if (!integer(attribute(attrs, "ref"), ref)) return fail("a way node without a reference");
      way.refs.push_back(ref);
    } else if (std::strcmp(name, "member") == 0 && in == In::Relation) {
      Member m;
      const char* type = attribute(attrs, "type");
      const char* role = attribute(attrs, "role");
      if (!integer(attribute(attrs, "ref"), m.ref) || type == nullptr) return fail("a member without type and reference");
      // Only the first letter is kept: "way" becomes 'w'.
      m.type = type[0];
      if (role != nullptr) m.role = role;
      relation.members.push_back(std::move(m));
    }
  }

  // Checks the open element as well as the name, so an element whose start was refused is not
  // stored when its end arrives.
  void end(const char* name) {
    if (std::strcmp(name, "node") == 0 && in == In::Node) {
      // Nodes without a kept tag are left to the position map alone, which keeps this list short.
      if (!node.tags.empty()) data->tagged.push_back(std::move(node));
      in = In::None;
    } else if (std::strcmp(name, "way") == 0 && in == In::Way) {
      data->ways.push_back(std::move(way));
      in = In::None;
    } else if (std::strcmp(name, "relation") == 0 && in == In::Relation) {
      data->relations.push_back(std::move(relation));
      in = In::None;
    }
  }
};

// expat takes plain functions, so these two pass each event on to the Parser given as user data.
void XMLCALL on_start(void* user, const XML_Char* name, const XML_Char** attrs) {
  static_cast<Parser*>(user)->start(name, attrs);
}
void XMLCALL on_end(void* user, const XML_Char* name) { static_cast<Parser*>(user)->end(name); }

// Ties the expat parser's lifetime to one read. Copying is forbidden because expat holds the
// address of p, and a copy would also free the same parser twice.
struct Session {
  Parser p;
  explicit Session(Data& out) {
    // Clears what the caller's Data held before. Elements parsed ahead of an error stay in it, so
    // its contents count only when the read succeeds.
    out = Data{};
    p.data = &out;
    p.xml = XML_ParserCreate("UTF-8");
    XML_SetUserData(p.xml, &p);
    XML_SetElementHandler(p.xml, on_start, on_end);
  }
  ~Session() { XML_ParserFree(p.xml); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Must be called with last set once at the end, even with no bytes left: only then does expat
  // report elements that were never closed.
  bool feed(const char* bytes, int n, bool last) {
    if (XML_Parse(p.xml, bytes, n, last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
      if (p.error.empty()) {
        p.error = std::string("not an OpenStreetMap XML file: ") + XML_ErrorString(XML_GetErrorCode(p.xml)) +
                  " (line " + std::to_string(XML_GetCurrentLineNumber(p.xml)) + ")";
      }
      return false;
    }
    return p.error.empty();
  }
};

}  // namespace

// The first match wins. The result refers into tags, or to a shared empty string, so the tags must
// outlive its use.
const std::string& tag(const Tags& tags, const char* key) {
  static const std::string none;
  for (const auto& [k, v] : tags)
    if (k == key) return v;
  return none;
}

bool parse(const std::string& xml, Data& out, std::string& error) {
  Session s(out);
  if (!s.feed(xml.data(), static_cast<int>(xml.size()), true)) {
    error = s.p.error;
    return false;
  }
  return true;
}

bool read(const std::string& host_path, Data& out, std::string& error) {
  // gzopen also passes uncompressed files through unchanged, so both kinds take the same path.
  gzFile in = gzopen(host_path.c_str(), "rb");
  if (in == nullptr) {
    error = "cannot read " + host_path;
    return false;
  }
  // The buffer size can be set only before the first read.
  gzbuffer(in, 1 << 17);
  Session s(out);
  // Static to keep 64 KiB off the stack, and one per thread so that parallel reads do not share
  // it.
  static thread_local char block[1 << 16];
  bool ok = true;
  for (;;) {
    const int n = gzread(in, block, sizeof block);
    if (n < 0) {
      int code = 0;
      // The message belongs to the open handle, so it is copied before gzclose.
      error = host_path + ": " + gzerror(in, &code);
      ok = false;
      break;
    }
    // An empty block marks the end of the file and is still fed, as the closing call for expat.
    if (!s.feed(block, n, n == 0)) {
      error = host_path + ": " + s.p.error;
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  gzclose(in);
  return ok;
}

// Decodes one code point at a time and hands its replacement to put. For "à", bytes C3 A0 decode
// to 0xE0, which is entry 32 of the first table, "A". The result may be empty when nothing can be
// mapped.
std::string fold_name(const std::string& utf8) {
  // Base letters of U+00C0..U+017F; "" drops the character.
  static const char* const kLatin1[64] = {
      "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
      "D", "N", "O", "O", "O", "O", "O", "",  "O", "U", "U", "U", "U", "Y", "TH", "SS",
      "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
      "D", "N", "O", "O", "O", "O", "O", "",  "O", "U", "U", "U", "U", "Y", "TH", "Y"};
  struct Range {
    unsigned first, last;
    const char* base;
  };
  // Both bounds are inclusive, and the ranges cover 0x100 to 0x17F without gaps or overlap, so
  // exactly one of them matches.
  static const Range kExtendedA[] = {
      {0x100, 0x105, "A"}, {0x106, 0x10D, "C"}, {0x10E, 0x111, "D"}, {0x112, 0x11B, "E"}, {0x11C, 0x123, "G"},
      {0x124, 0x127, "H"}, {0x128, 0x131, "I"}, {0x132, 0x133, "IJ"}, {0x134, 0x135, "J"}, {0x136, 0x138, "K"},
      {0x139, 0x142, "L"}, {0x143, 0x14B, "N"}, {0x14C, 0x151, "O"}, {0x152, 0x153, "OE"}, {0x154, 0x159, "R"},
      {0x15A, 0x161, "S"}, {0x162, 0x167, "T"}, {0x168, 0x173, "U"}, {0x174, 0x175, "W"}, {0x176, 0x178, "Y"},
      {0x179, 0x17E, "Z"}, {0x17F, 0x17F, "S"}};
  std::string out;
  out.reserve(utf8.size());
  auto put = [&out](const char* s) {
    for (; *s; ++s) {
      const char c = *s;
      // Looks at the output so far, not at the input, so blanks merge even when a dropped
      // character stood between them.
      if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
  };
  const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    unsigned cp = b[i];
    std::size_t len = 1;
    if (cp >= 0x80) {
      // A lead byte and its continuation bytes; anything broken is dropped.
      len = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : cp >= 0xC0 ? 2 : 1;
      // The length is checked first, so the continuation bytes are never read past the end of the
      // name.
      bool sound = len > 1 && i + len <= n;
      for (std::size_t k = 1; sound && k < len; ++k) sound = (b[i + k] & 0xC0) == 0x80;
      if (!sound) {
        // A value above the Unicode range matches no branch below and is dropped. Stepping one
        // byte keeps any readable text that follows a broken lead byte.
        cp = 0x110000;
        len = 1;
      } else if (len == 2) {
        cp = (cp & 0x1F) << 6 | (b[i + 1] & 0x3F);
      } else if (len == 3) {
        cp = (cp & 0x0F) << 12 | (b[i + 1] & 0x3F) << 6 | (b[i + 2] & 0x3F);
      } else {
        cp = 0x110000;  // outside what a street name needs
      }
    }
    i += len;
    char ascii[2] = {0, 0};
    // Control characters such as tabs and line breaks count as blanks, so they still separate
    // words.
    if (cp < 0x20 || cp == 0x7F) {
      put(" ");
    } else if (cp < 0x80) {
      ascii[0] = static_cast<char>(cp);
      put(ascii);
    } else if (cp >= 0xC0 && cp <= 0xFF) {
      put(kLatin1[cp - 0xC0]);
    } else if (cp >= 0x100 && cp <= 0x17F) {
      for (const Range& r : kExtendedA)
        if (cp >= r.first && cp <= r.last) put(r.base);
    } else if (cp == 0x2019 || cp == 0x2018) {
      put("'");
    } else if (cp == 0xA0 || cp == 0x2013 || cp == 0x2014) {
      put(cp == 0xA0 ? " " : "-");
    }
    // Anything else (the middle dot of "l·l" among them) is dropped.
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace osm
