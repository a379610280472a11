#pragma once
// An owning pointer that copies what it points to when it is copied, so that a record holding one
// stays a value: two copies never share the object.

#include <memory>
#include <utility>

namespace qrvs::builder {

template <class T>
class TClonePtr {
public:
  TClonePtr() = default;
  explicit TClonePtr(std::unique_ptr<T> object) : mObject(std::move(object)) {}
  TClonePtr(const TClonePtr& other) : mObject(other.mObject ? std::make_unique<T>(*other.mObject) : nullptr) {}
  TClonePtr& operator=(const TClonePtr& other) {
    if (this != &other) mObject = other.mObject ? std::make_unique<T>(*other.mObject) : nullptr;
    return *this;
  }
  TClonePtr(TClonePtr&&) noexcept = default;
  TClonePtr& operator=(TClonePtr&&) noexcept = default;
  TClonePtr& operator=(std::unique_ptr<T> object) {
    mObject = std::move(object);
    return *this;
  }

  T* get() const { return mObject.get(); }
  T* operator->() const { return mObject.get(); }
  T& operator*() const { return *mObject; }
  explicit operator bool() const { return mObject != nullptr; }
  void reset() { mObject.reset(); }

private:
  std::unique_ptr<T> mObject;
};

}  // namespace qrvs::builder
