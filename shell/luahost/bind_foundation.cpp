/*
 * Makes the file, time and exception helpers callable from Lua under their Common.Utils names.
 * Each function registers its types on the Lua state it is given and keeps nothing itself. Most
 * entries hand the C++ function straight to the binder; a lambda stands where Lua may leave out an
 * argument or where a callback's lifetime has to be tied to the state.
 */
#include <optional>
#include <string>
#include <utility>

#include "engine/lua/binding/binder.h"
#include "shell/foundation/exception_manager.h"
#include "shell/foundation/file_helper.h"
#include "shell/foundation/time_helper.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

void BindFileHelper(lua_State* L) {
  using F = FileHelper;
  engine::lua::Binder(L)
      .Class<F>("Common.Utils.FileHelper")
      .StaticMethod("FileExists", &F::FileExists)
      .StaticMethod("DirExists", &F::DirExists)
      .StaticMethod("GetFileNameFromUrl", &F::GetFileNameFromUrl)
      .StaticMethod("CheckFileDir", &F::CheckFileDir)
      .StaticMethod("SafeWriteAllBytes", &F::SafeWriteAllBytes)
      .StaticMethod("SafeWriteAllLines", &F::SafeWriteAllLines)
      .StaticMethod("SafeWriteAllText", &F::SafeWriteAllText)
      .StaticMethod("SafeReadAllBytes", &F::SafeReadAllBytes)
      .StaticMethod("SafeReadAllLines", &F::SafeReadAllLines)
      .StaticMethod("SafeReadAllText", &F::SafeReadAllText)
      .StaticMethod("SafeReadAllBase64", &F::SafeReadAllBase64)
      .StaticMethod("SafeClearDir", &F::SafeClearDir)
      .StaticMethod("SafeDeleteDir", &F::SafeDeleteDir)
      .StaticMethod("SafeDeleteFiles",
                    [](const std::string& folder, std::optional<std::string> pattern) {
                      // A function pointer carries no default arguments, so the optional parameter
                      // supplies one: without a pattern from Lua, "*.*" is used.
                      return F::SafeDeleteFiles(folder, pattern.value_or("*.*"));
                    })
      .StaticMethod("SafeDeleteFile", &F::SafeDeleteFile)
      .StaticMethod("SafeRenameFile", &F::SafeRenameFile)
      .StaticMethod("SafeCopyFile", &F::SafeCopyFile)
      .StaticMethod(
          "SafeCopyDir",
          [](const std::string& from, const std::string& to, std::optional<std::string> pattern) {
            // Same rule as for SafeDeleteFiles: a pattern that is left out becomes "*.*".
            return F::SafeCopyDir(from, to, pattern.value_or("*.*"));
          })
      .StaticMethod("GetFilesCount", &F::GetFilesCount);
}

void BindTimeHelper(lua_State* L) {
  using T = TimeHelper;
  using Type = T::TimeType;
  engine::lua::Binder binder(L);
  // Lua compares two userdata by identity unless __eq is given, so without it two DateTime values
  // for the same moment would be unequal in a script.
  binder.ValueClass<DateTime>("Common.Utils.DateTime")
      .Property("Year", &DateTime::Year)
      .Property("Month", &DateTime::Month)
      .Property("Day", &DateTime::Day)
      .Property("Hour", &DateTime::Hour)
      .Property("Minute", &DateTime::Minute)
      .Property("Second", &DateTime::Second)
      .Property("Millisecond", &DateTime::Millisecond)
      .Metamethod("__eq", [](const DateTime& a, const DateTime& b) { return a == b; });
  binder.Class<T>("Common.Utils.TimeHelper")
      .StaticProperty("dtOriginTime", [] { return T::dtOriginTime; })
      .StaticMethod("GetCurrentTimeStampMillisecond", &T::GetCurrentTimeStampMillisecond)
      .StaticMethod("GetCurrentTimeStampSecond", &T::GetCurrentTimeStampSecond)
      .StaticMethod("GetCurrentTimeStampMinute", &T::GetCurrentTimeStampMinute)
      .StaticMethod("GetCurrentTimeStampHour", &T::GetCurrentTimeStampHour)
      .StaticMethod("GetCurrentTimeStampDay", &T::GetCurrentTimeStampDay)
      .StaticMethod("GetCurrentTimeStamp",
                    [](std::optional<Type> timeType) {
                      // Without a unit the stamp is asked for in seconds.
                      return T::GetCurrentTimeStamp(timeType.value_or(Type::Second));
                    })
      .StaticMethod("GetTimeWithTimeSpan",
                    [](double timeDif, std::optional<Type> timeType) {
                      // The unit applies to timeDif: 90 alone is passed on as 90 seconds, 90 with
                      // TimeType.Minute as 90 minutes.
                      return T::GetTimeWithTimeSpan(timeDif, timeType.value_or(Type::Second));
                    })
      .StaticMethod("GetCurrentDateWithYMD", &T::GetCurrentDateWithYMD)
      .StaticMethod("GetCurrentDateWithYMDHMS", &T::GetCurrentDateWithYMDHMS)
      .StaticMethod("GetSysTimeZone", &T::GetSysTimeZone)
      .StaticMethod("GetSysGMTTimeZone", &T::GetSysGMTTimeZone)
      .StaticMethod("FuncCostTime", &T::FuncCostTime);
  // Gives scripts the named units that the optional timeType parameters above accept.
  binder.Enum<Type>("Common.Utils.TimeHelper.TimeType", {{"Millisecond", Type::Millisecond},
                                                         {"Second", Type::Second},
                                                         {"Minute", Type::Minute},
                                                         {"Hour", Type::Hour},
                                                         {"Day", Type::Day}});
}

void BindExceptionManager(lua_State* L) {
  using E = ExceptionManager;
  engine::lua::Binder(L)
      .Class<E, engine::Behaviour>("Common.Utils.ExceptionManager")
      .StaticProperty("Instance", [] { return &E::Instance(); })
      // The callback goes with the Lua state: once that closes, it is dropped.
      .StaticMethod("SetExceptionCallback", [](engine::lua::LuaFunction ac) {
        // An unset function clears the callback, so a script can take its handler back.
        if (!ac.IsSet()) return E::SetExceptionCallback({});
        // The token is taken before ac is moved into the lambda. Fetched within the call below, it
        // could be read from an already emptied ac, as C++ leaves the order of argument evaluation
        // open. Being weak, it doesn't keep the Lua state alive.
        const std::weak_ptr<const void> owner = ac.StateToken();
        E::SetExceptionCallback(
            [ac = std::move(ac)](const std::string& message, const std::string& stackTrace) {
              // Any result of the Lua function is ignored; it receives the message and the stack
              // trace as two strings.
              ac.Call<void>(message, stackTrace);
            },
            owner);
      });
}

}  // namespace Common::Utils
