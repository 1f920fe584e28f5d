#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/core/small_list.h"

namespace Common::Utils {

// The load handles recorded under one referrer, in recording order. A list that holds handles
// is linked into its manager's chain in the order it was first given one, so releasing
// everything walks the lists in that order without walking any map. Main thread only.
class RecordedHandles {
 public:
  // What a list held when it was taken out of its chain.
  using Handles = engine::SmallList<engine::AsyncOperationHandle>;
  struct Taken {
    Handles handles;
    std::shared_ptr<const void> owner;
  };

  // The lists that hold handles, in the order they were first given one.
  class Chain {
   public:
    Chain() = default;
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    // Unlinks every list; their owners are let go.
    ~Chain();

    // Takes every list out, in order.
    std::vector<Taken> TakeAll();

   private:
    friend class RecordedHandles;
    RecordedHandles* first_ = nullptr;
    RecordedHandles* last_ = nullptr;
  };

  RecordedHandles() = default;
  RecordedHandles(const RecordedHandles&) = delete;
  RecordedHandles& operator=(const RecordedHandles&) = delete;
  ~RecordedHandles() { Unlink(); }

  // Appends the handle. The first one links the list at the end of `chain`, and `owner` is held
  // for as long as the list stays linked.
  void Add(Chain& chain, const engine::AsyncOperationHandle& handle,
           std::shared_ptr<const void> owner = nullptr);
  // Unlinks the list and hands over its handles and its owner; the list is left empty.
  Taken Take();

  bool IsLinked() const { return chain_ != nullptr; }
  const Handles& List() const { return handles_; }
  std::size_t size() const { return handles_.size(); }

 private:
  void Unlink();

  Handles handles_;
  std::shared_ptr<const void> owner_;
  Chain* chain_ = nullptr;
  RecordedHandles* previous_ = nullptr;
  RecordedHandles* next_ = nullptr;
};

// Releases each handle in order and lets go of it at once, so that an operation nothing else
// holds goes while it is still at hand; `before` sees each handle just before its release.
// Releasing an invalid handle does nothing.
template <class Handles, class Before = void (*)(const engine::AsyncOperationHandle&)>
void ReleaseEach(Handles& handles, Before before = [](const engine::AsyncOperationHandle&) {}) {
  for (engine::AsyncOperationHandle& handle : handles) {
    before(handle);
    handle.Release();
    handle = {};
  }
}

}  // namespace Common::Utils
