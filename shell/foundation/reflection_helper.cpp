#include "shell/foundation/reflection_helper.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "engine/core/type_name.h"
#include "engine/core/world.h"

namespace Common::Utils {

struct ReflectionHelper::Registry {
  std::unordered_map<std::string, ClassEntry> classes;
  std::unordered_map<std::type_index, PropertyTable> properties;
  // The C++ scopes of the registered classes, as ScopeKey spells them.
  std::unordered_set<std::string> classScopes;
};

namespace {

constexpr std::string_view kUnknownClassName = "UnknowClassName";

bool Fits(const std::vector<std::type_index>& parameters, const ReflectionHelper::Arguments& args) {
  return std::equal(parameters.begin(), parameters.end(), args.begin(), args.end(),
                    [](std::type_index parameter, const std::any& arg) {
                      return parameter == std::type_index(arg.type());
                    });
}

// The text from the start of the scope component that ends at `end`, stepping back over
// template arguments, which may hold "::" and spaces of their own.
std::size_t ComponentStart(std::string_view text, std::size_t end) {
  int depth = 0;
  for (std::size_t i = end; i > 0; --i) {
    char c = text[i - 1];
    if (c == '>') {
      ++depth;
    } else if (c == '<') {
      --depth;
    } else if (depth == 0 && (c == ' ' || c == ':' || c == '*' || c == '&')) {
      return i;
    }
  }
  return 0;
}

// Where the parameter list that closes `signature` opens, or npos.
std::size_t ParameterListStart(std::string_view signature) {
  std::size_t close = signature.rfind(')');
  if (close == std::string_view::npos) return std::string_view::npos;
  int depth = 0;
  for (std::size_t i = close + 1; i > 0; --i) {
    char c = signature[i - 1];
    if (c == ')') ++depth;
    if (c == '(' && --depth == 0) return i - 1;
  }
  return std::string_view::npos;
}

bool IsIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of the scope that holds the function named by `name` ("ns::Outer::Method",
// "ns::Outer::operator()"), or npos when the function has no scope.
std::size_t ScopeEnd(std::string_view name) {
  // Operator names hold characters that would confuse the walk back over template arguments.
  std::size_t op = name.rfind("::operator");
  constexpr std::size_t kOperatorLength = std::string_view("::operator").size();
  if (op != std::string_view::npos &&
      (op + kOperatorLength == name.size() || !IsIdentifierCharacter(name[op + kOperatorLength]))) {
    return op;
  }
  std::size_t start = ComponentStart(name, name.size());
  if (start < 2 || name.substr(start - 2, 2) != "::") return std::string_view::npos;
  return start - 2;
}

// Drops the lambdas that `function` names after its enclosing function, e.g.
// "ns::Outer::Method()::<lambda()>::<lambda(int)>" becomes "ns::Outer::Method()".
std::string_view EnclosingFunction(std::string_view function) {
  while (!function.empty() && function.back() == '>') {
    std::size_t lambda = function.rfind("::<lambda");
    if (lambda == std::string_view::npos) break;
    function = function.substr(0, lambda);
  }
  return function;
}

// The start of the qualified name that ends at `end`: back over "::" and template arguments.
std::size_t QualifiedStart(std::string_view text, std::size_t end) {
  std::size_t start = ComponentStart(text, end);
  while (start >= 2 && text.substr(start - 2, 2) == "::") start = ComponentStart(text, start - 2);
  return start;
}

// A scope as both the compiler's function names and the demangler spell it: template arguments
// dropped, anonymous namespaces written alike.
std::string ScopeKey(std::string_view scope) {
  constexpr std::string_view kDemangledAnonymous = "(anonymous namespace)";
  std::string key;
  int depth = 0;
  for (std::size_t i = 0; i < scope.size(); ++i) {
    if (scope.substr(i).starts_with(kDemangledAnonymous)) {
      key += "{anonymous}";
      i += kDemangledAnonymous.size() - 1;
    } else if (scope[i] == '<') {
      ++depth;
    } else if (scope[i] == '>') {
      --depth;
    } else if (depth == 0) {
      key += scope[i];
    }
  }
  return key;
}

// The last component of a qualified scope, without template arguments.
std::string_view LastComponent(std::string_view scope) {
  std::string_view name = scope.substr(ComponentStart(scope, scope.size()));
  return name.substr(0, name.find('<'));
}

// The qualified scope that holds the function named by `function`.
std::optional<std::string_view> ScopeOf(std::string_view function) {
  // Template functions end with " [with T = ...]".
  function = function.substr(0, function.find(" [with "));
  function = EnclosingFunction(function);
  std::size_t scopeEnd = function.size();
  // A lambda in a member initializer is named after its class alone, with no parameter list.
  if (function.find('(') != std::string_view::npos) {
    std::size_t parameters = ParameterListStart(function);
    if (parameters == std::string_view::npos) return std::nullopt;
    scopeEnd = ScopeEnd(function.substr(0, parameters));
    if (scopeEnd == std::string_view::npos) return std::nullopt;
  }
  std::string_view scope = function.substr(0, scopeEnd);
  return scope.substr(QualifiedStart(scope, scope.size()));
}

}  // namespace

std::string ReflectionHelper::GetCurrentClassName(std::source_location where) {
  const std::optional<std::string_view> scope = ScopeOf(where.function_name());
  if (!scope) return std::string(kUnknownClassName);
  const std::string_view caller = LastComponent(*scope);
  if (caller.empty() || caller == "{anonymous}") return std::string(kUnknownClassName);
  const std::size_t callerStart = ComponentStart(*scope, scope->size());
  if (callerStart >= 2) {
    const std::string_view outer = scope->substr(0, callerStart - 2);
    const engine::World* world = engine::World::CurrentOrNull();
    const Registry* registry = world ? world->FindService<Registry>() : nullptr;
    if (registry && registry->classScopes.contains(ScopeKey(outer))) {
      return std::string(LastComponent(outer));
    }
  }
  return std::string(caller);
}

std::string ReflectionHelper::QualifiedName(std::string_view nameSpace, std::string_view className,
                                            std::string_view assemblyName) {
  std::string name(nameSpace);
  name.append(".").append(className).append(",").append(assemblyName);
  return name;
}

ReflectionHelper::ClassEntry& ReflectionHelper::AddClass(const std::string& qualifiedName,
                                                         const std::type_info& type) {
  Registry& registry = engine::World::Current().Service<Registry>();
  registry.classScopes.insert(ScopeKey(engine::DemangledName(type)));
  ClassEntry& entry = registry.classes[qualifiedName];
  entry = ClassEntry{};
  return entry;
}

ReflectionHelper::PropertyTable& ReflectionHelper::PropertiesOf(std::type_index type) {
  return engine::World::Current().Service<Registry>().properties[type];
}

std::any ReflectionHelper::Make(const std::string& qualifiedName, const Arguments& args,
                                std::type_index as) {
  const Registry& registry = engine::World::Current().Service<Registry>();
  auto found = registry.classes.find(qualifiedName);
  if (found == registry.classes.end()) return {};
  const ClassEntry& entry = found->second;
  // Checked before constructing, so nothing is made only to be thrown away.
  auto view = entry.views.find(as);
  if (view == entry.views.end()) return {};
  auto constructor = std::find_if(
      entry.constructors.begin(), entry.constructors.end(),
      [&](const ConstructorEntry& candidate) { return Fits(candidate.parameters, args); });
  if (constructor == entry.constructors.end()) return {};
  try {
    return view->second(constructor->make(args));
  } catch (...) {
    return {};
  }
}

std::any ReflectionHelper::ReadProperty(std::type_index type, const void* object,
                                        const std::string& name) {
  const Registry& registry = engine::World::Current().Service<Registry>();
  auto table = registry.properties.find(type);
  if (table == registry.properties.end()) return {};
  auto getter = table->second.find(name);
  if (getter == table->second.end()) return {};
  try {
    return getter->second(object);
  } catch (...) {
    return {};
  }
}

}  // namespace Common::Utils
