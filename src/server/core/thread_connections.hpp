#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace ludo::service {

// One database connection per calling thread, opened on first use and closed with the owner.
template <class Connection>
class ThreadConnections {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;
  explicit ThreadConnections(Factory factory) : factory_(std::move(factory)) {}

  Connection& current() {
    const auto id = std::this_thread::get_id();
    {
      std::lock_guard lock(mutex_);
      if (auto it = connections_.find(id); it != connections_.end()) return *it->second;
    }
    auto fresh = factory_();  // opened outside the lock: connecting may take a while
    std::lock_guard lock(mutex_);
    auto& slot = connections_[id];
    if (!slot) slot = std::move(fresh);
    return *slot;
  }

  // Drops the calling thread's connection, e.g. after it broke.
  void discardCurrent() {
    std::lock_guard lock(mutex_);
    connections_.erase(std::this_thread::get_id());
  }

 private:
  Factory factory_;
  std::mutex mutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<Connection>> connections_;
};

}  // namespace ludo::service
