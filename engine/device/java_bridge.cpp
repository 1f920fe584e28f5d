/*
 * Answers Java calls from two tables keyed by class and member name, one of handlers and one of
 * static field values. Calls made through JavaObject or JavaClass gain a signature and end in
 * JavaBridge::Invoke, which logs them before looking for a handler. One mutex guards the log, both
 * tables and the listener, and it is released before a handler runs. Objects and classes hold a
 * plain pointer to their bridge, so the bridge must outlive them.
 */
#include "engine/device/java_bridge.h"

#include "engine/core/world.h"
#include "engine/device/device_values.h"

namespace engine {

JavaBridge::JavaBridge(World& world)
    : activity_(std::make_shared<JavaObject>(*this, kActivityClass)) {
  // The same object that CurrentActivity() returns. SetStaticField can replace this entry but
  // leaves activity_ as it is.
  staticFields_[{kPlayerClass, kCurrentActivityField}] = activity_;
  handlers_[{kActivityClass, kSetListener}] = [this](const JavaCall& call) -> JavaValue {
    const auto* proxy = call.arguments.size() == 1
                            ? std::get_if<std::shared_ptr<JavaProxy>>(&call.arguments[0])
                            : nullptr;
    // Invoke has already released the mutex when this runs; it is not recursive, so locking here
    // would otherwise deadlock.
    std::lock_guard lock(mutex_);
    // Anything but a single proxy argument, null included, clears the listener.
    listener_ = proxy ? *proxy : nullptr;
    return nullptr;
  };
  // Only the main thread calls into Java, so the World's values may be written here.
  handlers_[{"java.lang.System", "exit"}] = [&world](const JavaCall& call) -> JavaValue {
    const auto* status =
        call.arguments.size() == 1 ? std::get_if<std::int32_t>(&call.arguments[0]) : nullptr;
    // Without a single int argument the status is 0. The call then returns to its caller, unlike
    // the real System.exit.
    world.Service<DeviceValues>().exitCode = status ? *status : 0;
    return nullptr;
  };
}

void JavaBridge::Script(std::string className, std::string method, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{std::move(className), std::move(method)}] = std::move(handler);
}

void JavaBridge::ScriptResult(std::string className, std::string method, JavaValue result) {
  // The lambda owns the result and each call gets a copy; a shared object inside it stays shared.
  Script(std::move(className), std::move(method),
         [result = std::move(result)](const JavaCall&) { return result; });
}

void JavaBridge::SetStaticField(std::string className, std::string field, JavaValue value) {
  std::lock_guard lock(mutex_);
  staticFields_[{std::move(className), std::move(field)}] = std::move(value);
}

std::vector<JavaCall> JavaBridge::Calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so a caller can walk it while other threads add calls.
  return calls_;
}

void JavaBridge::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::shared_ptr<JavaProxy> JavaBridge::ActivityListener() const {
  std::lock_guard lock(mutex_);
  return listener_;
}

JavaValue JavaBridge::Invoke(JavaCall call) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Logged before the lookup, so a call that ends in an exception is in the list too.
    calls_.push_back(call);
    auto found = handlers_.find({call.className, call.method});
    // Copied out, so a handler that scripts its own method again does not destroy the function
    // that is running.
    if (found != handlers_.end()) handler = found->second;
  }
  // Outside the lock: a handler may call into Java again.
  if (handler) return handler(call);
  // Reached only for an unscripted constructor; a scripted "<init>" has run above and may throw.
  if (call.method == "<init>") return nullptr;
  throw JavaException("java.lang.NoSuchMethodError: no " +
                      std::string(call.isStatic ? "static " : "") + "method with name='" +
                      call.method + "' signature='" + call.signature + "' in class " +
                      JniClassDescriptor(call.className));
}

JavaValue JavaBridge::GetStaticField(const std::string& className, const std::string& field) const {
  std::lock_guard lock(mutex_);
  auto found = staticFields_.find({className, field});
  if (found == staticFields_.end()) {
    throw JavaException("java.lang.NoSuchFieldError: no static field with name='" + field +
                        "' in class " + JniClassDescriptor(className));
  }
  return found->second;
}

JavaObject::JavaObject(JavaBridge& bridge, std::string className)
    : bridge_(&bridge), className_(std::move(className)) {}

JavaValue JavaObject::Invoke(bool isStatic, std::string_view method,
                             std::vector<JavaValue> arguments, std::string_view resultType) {
  // Must come before the arguments are moved into the call below, as the types are read from their
  // values.
  std::string signature = JniSignature(arguments, resultType);
  return bridge_->Invoke(JavaCall{className_, isStatic, std::string(method), std::move(signature),
                                  std::move(arguments)});
}

JavaClass::JavaClass(std::string className)
    : JavaClass(CurrentJavaBridge(), std::move(className)) {}

JavaClass::JavaClass(JavaBridge& bridge, std::string className)
    : bridge_(&bridge), object_(bridge, std::move(className)) {}

JavaBridge& CurrentJavaBridge() { return World::Current().Service<JavaBridge>(); }

}  // namespace engine
