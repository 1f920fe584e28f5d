#pragma once

#include <string>

#include "engine/content/async_operation.h"
#include "engine/core/routine.h"
#include "engine/web/web_request.h"

// What the launcher's steps ask of the handles and requests they wait for.
namespace Game::LauncherWaits {

inline engine::WaitAwaiter Done(const engine::AsyncOperationHandle& handle) {
  return engine::Until([handle] { return handle.IsDone(); });
}

inline bool Succeeded(const engine::AsyncOperationHandle& handle) {
  return handle.Status() == engine::AsyncOperationStatus::Succeeded;
}

inline std::string StatusText(const engine::AsyncOperationHandle& handle) {
  return Succeeded(handle) ? "Succeeded" : handle.IsDone() ? "Failed" : "None";
}

// The catalog shares one operation per location while a handle holds it, so a failed one is
// released before its step is tried again; otherwise the retry would meet the same failure.
inline void ReleaseFailed(const engine::AsyncOperationHandle& handle) { handle.Release(); }

// A download counts only when the server answered it whole and with 200.
inline bool Answered(const engine::WebRequest& request) {
  return request.Result() == engine::WebRequestResult::Success && request.ResponseCode() == 200;
}

}  // namespace Game::LauncherWaits
