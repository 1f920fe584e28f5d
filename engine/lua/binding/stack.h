#pragma once

// Every conversion between C++ and the Lua stack: Push<T>, Check<T>, Is<T> and the Stack
// specialisations they use.
#include "engine/lua/binding/lua_function.h"
#include "engine/lua/binding/stack_classes.h"
#include "engine/lua/binding/stack_containers.h"
#include "engine/lua/binding/stack_primitives.h"
#include "engine/lua/binding/stack_traits.h"
