#pragma once

#include <functional>
#include <tuple>

namespace engine::lua {

// The result and parameter types of something callable. A member function's object becomes its
// first parameter (a const reference for const members), so every callable reads as a free one.
template <class R, class... A>
struct SignatureOf {
  using Result = R;
  using Params = std::tuple<A...>;
};

template <class F>
struct CallOperator;
template <class C, class R, class... A>
struct CallOperator<R (C::*)(A...)> : SignatureOf<R, A...> {};
template <class C, class R, class... A>
struct CallOperator<R (C::*)(A...) const> : SignatureOf<R, A...> {};
template <class C, class R, class... A>
struct CallOperator<R (C::*)(A...) noexcept> : SignatureOf<R, A...> {};
template <class C, class R, class... A>
struct CallOperator<R (C::*)(A...) const noexcept> : SignatureOf<R, A...> {};

// Lambdas and other function objects with a single, non-template call operator.
template <class F>
struct Signature : CallOperator<decltype(&F::operator())> {};

template <class R, class... A>
struct Signature<R (*)(A...)> : SignatureOf<R, A...> {};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : SignatureOf<R, A...> {};
template <class R, class... A>
struct Signature<std::function<R(A...)>> : SignatureOf<R, A...> {};

template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : SignatureOf<R, C&, A...> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : SignatureOf<R, const C&, A...> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : SignatureOf<R, C&, A...> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : SignatureOf<R, const C&, A...> {};

}  // namespace engine::lua
