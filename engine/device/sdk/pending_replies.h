#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace engine {

// The replies an SDK stand-in owes, oldest first. A stand-in answers nothing by itself: a test
// answers each request, so a reply never arrives as a success nobody chose.
template <class Result>
class PendingReplies {
 public:
  using Reply = std::function<void(Result)>;

  void Add(Reply reply) { replies_.push_back(std::move(reply)); }
  std::size_t Count() const { return replies_.size(); }

  // Answers the oldest request; false when none is waiting. The reply is taken out first, so
  // it may start another request of the same kind.
  bool AnswerOldest(Result result) {
    if (replies_.empty()) return false;
    Reply reply = std::move(replies_.front());
    replies_.pop_front();
    if (reply) reply(std::move(result));
    return true;
  }

 private:
  std::deque<Reply> replies_;
};

}  // namespace engine
