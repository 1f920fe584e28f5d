/*
 * Lists of load handles thread themselves onto an intrusive doubly linked chain that points at
 * them without owning them. Either side may be destroyed first, because both destructors unlink.
 */
#include "shell/content/recorded_handles.h"

#include <utility>

namespace Common::Utils {

RecordedHandles::Chain::~Chain() {
  while (first_) {
    // Letting the owner go can end the list itself, so it goes last.
    std::shared_ptr<const void> owner = std::move(first_->owner_);
    first_->Unlink();
  }
}

std::vector<RecordedHandles::Taken> RecordedHandles::Chain::TakeAll() {
  std::vector<Taken> taken;
  while (first_) taken.push_back(first_->Take());
  return taken;
}

void RecordedHandles::Add(Chain& chain, const engine::AsyncOperationHandle& handle,
                          std::shared_ptr<const void> owner) {
  handles_.push_back(handle);
  // A list already linked keeps its place and its first owner; an owner passed with a later handle
  // is dropped.
  if (chain_) return;
  chain_ = &chain;
  previous_ = chain.last_;
  (previous_ ? previous_->next_ : chain.first_) = this;
  chain.last_ = this;
  owner_ = std::move(owner);
}

RecordedHandles::Taken RecordedHandles::Take() {
  // Moving the owner out first leaves Unlink nothing to reset, so the list cannot end in the
  // middle of Take.
  Taken taken{std::exchange(handles_, {}), std::move(owner_)};
  Unlink();
  return taken;
}

void RecordedHandles::Unlink() {
  if (!chain_) return;
  (previous_ ? previous_->next_ : chain_->first_) = next_;
  (next_ ? next_->previous_ : chain_->last_) = previous_;
  chain_ = nullptr;
  previous_ = next_ = nullptr;
  owner_.reset();
}

}  // namespace Common::Utils
