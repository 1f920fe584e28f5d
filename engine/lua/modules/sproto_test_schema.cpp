#include "engine/lua/modules/sproto_test_schema.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "engine/lua/modules/sproto_wire.h"

namespace engine::lua {
namespace {

std::string StructArray(const std::vector<std::string>& elements) {
  std::string out;
  for (const std::string& element : elements) AppendSized(out, element);
  return out;
}

std::string MetaFieldBytes(const MetaField& field) {
  StructWriter writer;
  writer.Data(0, field.name);
  if (field.buildin) writer.Integer(1, *field.buildin);
  if (field.type) writer.Integer(2, *field.type);
  writer.Integer(3, field.tag);
  if (field.array) writer.Boolean(4, true);
  if (field.key) writer.Integer(5, *field.key);
  if (field.map) writer.Boolean(6, true);
  return writer.Finish();
}

std::string MetaProtocolBytes(const MetaProtocol& protocol) {
  StructWriter writer;
  writer.Data(0, protocol.name);
  writer.Integer(1, protocol.tag);
  if (protocol.request) writer.Integer(2, *protocol.request);
  if (protocol.response) writer.Integer(3, *protocol.response);
  if (protocol.confirm) writer.Boolean(4, true);
  return writer.Finish();
}

class Tokens {
 public:
  explicit Tokens(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == '#') {
        i = std::min(text.find('\n', i), text.size());
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (std::string_view("{}:*()").find(c) != std::string_view::npos) {
        tokens_.emplace_back(1, c);
        ++i;
      } else {
        const std::size_t end = std::min(text.find_first_of(" \t\r\n#{}:*()", i), text.size());
        tokens_.emplace_back(text.substr(i, end - i));
        i = end;
      }
    }
  }
  bool Done() const { return next_ == tokens_.size(); }
  const std::string& Peek() const {
    if (Done()) throw std::runtime_error("schema text ends early");
    return tokens_[next_];
  }
  std::string Next() {
    const std::string token = Peek();
    ++next_;
    return token;
  }
  void Expect(const std::string& token) {
    if (Next() != token) throw std::runtime_error("schema text expects " + token);
  }

 private:
  std::vector<std::string> tokens_;
  std::size_t next_ = 0;
};

struct FieldText {
  std::string name, type, paren, scope;
  std::int64_t tag = 0;
  bool array = false;
  bool emptyParen = false;  // `*T()`: a key-value map
};

struct TypeText {
  std::vector<FieldText> fields;
};

struct ProtocolText {
  std::string name, request, response;
  std::int64_t tag = 0;
  bool confirm = false;
};

const std::map<std::string, std::int64_t> kBuiltins = {
    {"integer", 0}, {"boolean", 1}, {"string", 2}, {"binary", 2}, {"double", 3}};

class Compiler {
 public:
  explicit Compiler(std::string_view text) : tokens_(text) {
    while (!tokens_.Done()) {
      const std::string name = tokens_.Next();
      if (name.starts_with('.')) {
        Type(name.substr(1));
      } else {
        Protocol(name);
      }
    }
  }

  std::string Bundle() const {
    std::vector<std::string> types;
    for (const auto& [name, type] : types_) types.push_back(TypeBytes(name, type));
    std::vector<MetaProtocol> protocols;
    for (const ProtocolText& text : protocols_) {
      MetaProtocol protocol{text.name, text.tag, {}, {}, text.confirm};
      if (!text.request.empty()) protocol.request = Index(Resolve("", text.request));
      if (!text.response.empty()) protocol.response = Index(Resolve("", text.response));
      protocols.push_back(protocol);
    }
    std::sort(protocols.begin(), protocols.end(),
              [](const MetaProtocol& a, const MetaProtocol& b) { return a.tag < b.tag; });
    return MetaGroup(types, protocols);
  }

 private:
  void Type(const std::string& name) {
    tokens_.Expect("{");
    types_[name];
    while (tokens_.Peek() != "}") {
      std::string token = tokens_.Next();
      if (token.starts_with('.')) {
        Type(name + token);
        continue;
      }
      FieldText field{token, "", "", name, std::stoll(tokens_.Next())};
      tokens_.Expect(":");
      field.array = tokens_.Peek() == "*";
      if (field.array) tokens_.Next();
      field.type = tokens_.Next();
      if (tokens_.Peek() == "(") {
        tokens_.Next();
        field.emptyParen = tokens_.Peek() == ")";
        field.paren = field.emptyParen ? "" : tokens_.Next();
        tokens_.Expect(")");
      }
      types_[name].fields.push_back(field);
    }
    tokens_.Next();
  }

  void Protocol(const std::string& name) {
    ProtocolText protocol{name, "", "", std::stoll(tokens_.Next())};
    tokens_.Expect("{");
    while (tokens_.Peek() != "}") {
      const std::string part = tokens_.Next();
      if (part != "request" && part != "response") throw std::runtime_error("bad " + part);
      std::string& type = part == "request" ? protocol.request : protocol.response;
      if (tokens_.Peek() == "{") {
        type = name + "." + part;
        Type(type);
      } else if (tokens_.Peek() == "nil") {
        tokens_.Next();
        protocol.confirm = true;
      } else {
        type = tokens_.Next();
      }
    }
    tokens_.Next();
    protocols_.push_back(protocol);
  }

  // Built-in names stay as they are; a type name is looked up from the innermost scope out.
  std::string Resolve(std::string scope, const std::string& name) const {
    if (kBuiltins.contains(name)) return name;
    for (;;) {
      const std::string full = scope.empty() ? name : scope + "." + name;
      if (types_.contains(full) || scope.empty()) return full;
      const std::size_t dot = scope.rfind('.');
      scope = dot == std::string::npos ? "" : scope.substr(0, dot);
    }
  }

  std::int64_t Index(const std::string& name) const {
    auto found = types_.find(name);
    if (found == types_.end()) throw std::runtime_error("unknown type " + name);
    return std::distance(types_.begin(), found);
  }

  MetaField FieldOf(const FieldText& text) const {
    MetaField field{text.name, {}, {}, text.tag, text.array, {}};
    auto builtin = kBuiltins.find(text.type);
    if (builtin == kBuiltins.end()) {
      const std::string type = Resolve(text.scope, text.type);
      field.type = Index(type);
      if (!text.paren.empty()) field.key = KeyTag(type, text.paren);
      if (text.emptyParen) {
        field.key = FirstTag(type);
        field.map = true;
      }
      return field;
    }
    field.buildin = builtin->second;
    if (text.type == "binary") field.type = 1;
    if (text.type == "integer" && !text.paren.empty()) {
      field.type = 1;
      for (int digits = std::stoi(text.paren); digits > 0; --digits) *field.type *= 10;
    }
    return field;
  }

  std::int64_t KeyTag(const std::string& type, const std::string& key) const {
    for (const FieldText& field : types_.at(type).fields) {
      if (field.name == key) return field.tag;
    }
    throw std::runtime_error("no key " + key + " in " + type);
  }

  std::int64_t FirstTag(const std::string& type) const {
    const std::vector<FieldText>& fields = types_.at(type).fields;
    if (fields.empty()) throw std::runtime_error("no fields in " + type);
    std::int64_t first = fields.front().tag;
    for (const FieldText& field : fields) first = std::min(first, field.tag);
    return first;
  }

  std::string TypeBytes(const std::string& name, const TypeText& type) const {
    std::vector<MetaField> fields;
    for (const FieldText& field : type.fields) fields.push_back(FieldOf(field));
    return MetaType(name, fields);
  }

  Tokens tokens_;
  std::map<std::string, TypeText> types_;  // sorted by name, as the bundle lists them
  std::vector<ProtocolText> protocols_;
};

}  // namespace

std::string MetaType(const std::string& name, const std::vector<MetaField>& fields) {
  std::vector<std::string> elements;
  for (const MetaField& field : fields) elements.push_back(MetaFieldBytes(field));
  StructWriter writer;
  writer.Data(0, name);
  if (!elements.empty()) writer.Data(1, StructArray(elements));
  return writer.Finish();
}

std::string MetaGroup(const std::vector<std::string>& types,
                      const std::vector<MetaProtocol>& protocols) {
  std::vector<std::string> elements;
  for (const MetaProtocol& protocol : protocols) elements.push_back(MetaProtocolBytes(protocol));
  StructWriter writer;
  writer.Data(0, StructArray(types));
  if (!elements.empty()) writer.Data(1, StructArray(elements));
  return writer.Finish();
}

std::string CompileSprotoText(std::string_view text) { return Compiler(text).Bundle(); }

const char kSprotoTestHelpers[] = R"(
function hex(s)
  return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end):sub(1, -2))
end
function unhex(h)
  return (h:gsub("%s", ""):gsub("%x%x", function(x) return string.char(tonumber(x, 16)) end))
end
function same(a, b)
  if type(a) ~= "table" or type(b) ~= "table" then
    return a == b and math.type(a) == math.type(b)
  end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end
function fails(fragment, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, "no error, expected " .. fragment)
  assert(tostring(err):find(fragment, 1, true), err)
end
)";

}  // namespace engine::lua
