#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/device/java_value.h"

namespace engine {

class World;

// The application's Java side. No Java VM runs here: the bridge records every call the shell
// makes (class, static or instance, method, JNI signature, arguments) and answers with what a
// test or the headless runner scripted. An unscripted method throws a JavaException, as a
// missing method does on a device (any class can be constructed). It never acts on its own,
// with two exceptions that are the engine's own Java classes: the current activity keeps the
// listener given to "setListener", and "java.lang.System.exit" ends the application
// (DeviceValues::exitCode).
//
// A World service. Calls may come from any thread (the Java side calls proxies on its own
// threads, which may call back into Java objects).
class JavaBridge {
 public:
  // The engine's Java player class and its static field holding the current activity.
  static constexpr const char* kPlayerClass = "org.tarnwick.engine.Player";
  static constexpr const char* kCurrentActivityField = "currentActivity";
  static constexpr const char* kActivityClass = "org.tarnwick.engine.PlayerActivity";
  static constexpr const char* kSetListener = "setListener";

  // Answers one call; throws JavaException for what the Java method would throw.
  using Handler = std::function<JavaValue(const JavaCall&)>;

  explicit JavaBridge(World& world);
  JavaBridge(const JavaBridge&) = delete;
  JavaBridge& operator=(const JavaBridge&) = delete;

  // Scripts a method of a class, static or instance, whatever its signature; a later script of
  // the same method replaces the earlier one.
  void Script(std::string className, std::string method, Handler handler);
  void ScriptResult(std::string className, std::string method, JavaValue result);
  void SetStaticField(std::string className, std::string field, JavaValue value);

  // Every call so far, constructions included, in the order made.
  std::vector<JavaCall> Calls() const;
  void ClearCalls();

  std::shared_ptr<JavaObject> CurrentActivity() const { return activity_; }
  // The proxy last given to the current activity's "setListener"; null before.
  std::shared_ptr<JavaProxy> ActivityListener() const;

  // Records the call, then answers it.
  JavaValue Invoke(JavaCall call);
  JavaValue GetStaticField(const std::string& className, const std::string& field) const;

 private:
  using Key = std::pair<std::string, std::string>;

  mutable std::mutex mutex_;
  std::vector<JavaCall> calls_;
  std::map<Key, Handler> handlers_;
  std::map<Key, JavaValue> staticFields_;
  std::shared_ptr<JavaObject> activity_;
  std::shared_ptr<JavaProxy> listener_;
};

// A Java object: constructed by class name on the current World's bridge, or handed over by
// the Java side. Static calls through an object go to its class.
class JavaObject {
 public:
  JavaObject(JavaBridge& bridge, std::string className);

  // Constructs an instance of the class with the public constructor taking these arguments.
  template <class... A>
  static std::shared_ptr<JavaObject> New(std::string className, A&&... arguments);

  const std::string& ClassName() const { return className_; }

  template <class R = void, class... A>
  R Call(std::string_view method, A&&... arguments) {
    return FromJava<R>(
        Invoke(false, method, {ToJava(std::forward<A>(arguments))...}, JniResultType<R>()));
  }
  template <class R = void, class... A>
  R CallStatic(std::string_view method, A&&... arguments) {
    return FromJava<R>(
        Invoke(true, method, {ToJava(std::forward<A>(arguments))...}, JniResultType<R>()));
  }
  // The same with an argument list whose length is known only at run time.
  template <class R = void>
  R CallStaticWith(std::string_view method, std::vector<JavaValue> arguments) {
    return FromJava<R>(Invoke(true, method, std::move(arguments), JniResultType<R>()));
  }

 private:
  JavaValue Invoke(bool isStatic, std::string_view method, std::vector<JavaValue> arguments,
                   std::string_view resultType);

  JavaBridge* bridge_;
  std::string className_;
};

// A Java class by name, for its static methods and fields.
class JavaClass {
 public:
  // On the current World's bridge.
  explicit JavaClass(std::string className);
  JavaClass(JavaBridge& bridge, std::string className);

  template <class R = void, class... A>
  R CallStatic(std::string_view method, A&&... arguments) {
    return object_.CallStatic<R>(method, std::forward<A>(arguments)...);
  }
  template <class R>
  R GetStatic(const std::string& field) const {
    return FromJava<R>(bridge_->GetStaticField(object_.ClassName(), field));
  }

 private:
  JavaBridge* bridge_;
  JavaObject object_;
};

// This side's implementation of a Java interface. The Java side calls its methods by name on
// its own threads; an implementation hands what touches the World to the main thread.
class JavaProxy {
 public:
  explicit JavaProxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {}
  virtual ~JavaProxy() = default;

  const std::string& InterfaceName() const { return interfaceName_; }
  // Throws JavaException for a method the interface does not have.
  virtual JavaValue Invoke(const std::string& method, const std::vector<JavaValue>& arguments) = 0;

 private:
  std::string interfaceName_;
};

JavaBridge& CurrentJavaBridge();

template <class... A>
std::shared_ptr<JavaObject> JavaObject::New(std::string className, A&&... arguments) {
  JavaBridge& bridge = CurrentJavaBridge();
  std::vector<JavaValue> values{ToJava(std::forward<A>(arguments))...};
  std::string signature = JniSignature(values, "V");
  bridge.Invoke(JavaCall{className, false, "<init>", std::move(signature), std::move(values)});
  return std::make_shared<JavaObject>(bridge, std::move(className));
}

}  // namespace engine
