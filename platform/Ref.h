#pragma once
// Checked references. Every scene object and component carries a life token; a Ref holds a weak
// view of it, so using a reference whose target is gone (or was never set) throws
// MissingReference instead of touching freed memory. The engine catches that error around every
// callback, logs it and goes on.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace sc {

class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

std::string demangle(const char* mangled);
template <class T>
std::string typeName() {
  return demangle(typeid(T).name());
}

// Base of everything that can be referenced: scene objects, components, assets.
class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  const std::shared_ptr<char>& lifeToken() const { return life_; }
  // Ends every reference to this object (it stays allocated until its owner frees it).
  void kill() { life_.reset(); }
  bool alive() const { return life_ != nullptr; }

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : p_(p) {
    if (p_ && p_->alive()) life_ = p_->lifeToken();
    else p_ = nullptr;
  }
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : p_(o.tryGet()), life_(o.token()), name_(o.name()) {
    if (!p_) life_.reset();
  }
  Ref(const Ref& o) = default;
  // Assignment keeps the name the field was given, so errors still name the field.
  Ref& operator=(const Ref& o) {
    p_ = o.p_;
    life_ = o.life_;
    if (!name_) name_ = o.name_;
    return *this;
  }

  bool valid() const { return p_ != nullptr && !life_.expired(); }
  explicit operator bool() const { return valid(); }
  T* tryGet() const { return valid() ? p_ : nullptr; }
  T& get() const {
    if (!valid()) fail();
    return *p_;
  }
  T* operator->() const { return &get(); }
  T& operator*() const { return get(); }
  void reset() {
    p_ = nullptr;
    life_.reset();
  }

  const char* name() const { return name_; }
  void setName(const char* n) { name_ = n; }
  const std::weak_ptr<char>& token() const { return life_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.tryGet() == b.tryGet(); }
  friend bool operator==(const Ref& a, const T* b) { return a.tryGet() == b; }

 private:
  [[noreturn]] void fail() const {
    std::string what = p_ ? "destroyed " : "unassigned ";
    what += typeName<T>();
    if (name_) what += std::string(" '") + name_ + "'";
    throw MissingReference(what);
  }
  T* p_ = nullptr;
  std::weak_ptr<char> life_;
  const char* name_ = nullptr;
};

// An authored list: reading past its end is a missing reference, not undefined behaviour.
template <class T>
class List {
 public:
  using value_type = T;
  List() = default;
  List(std::initializer_list<T> v) : v_(v) {}
  explicit List(std::vector<T> v) : v_(std::move(v)) {}

  T& operator[](std::size_t i) { return at(i); }
  const T& operator[](std::size_t i) const { return const_cast<List*>(this)->at(i); }
  T& at(std::size_t i) {
    if (i >= v_.size())
      throw MissingReference("index " + std::to_string(i) + " past the end of list" +
                             (name_ ? std::string(" '") + name_ + "'" : std::string()) + " of " +
                             std::to_string(v_.size()));
    return v_[i];
  }
  // Negative indices are as missing as indices past the end.
  T& at(int i) {
    if (i < 0)
      throw MissingReference("negative index " + std::to_string(i) + " into list" +
                             (name_ ? std::string(" '") + name_ + "'" : std::string()));
    return at(static_cast<std::size_t>(i));
  }
  T& operator[](int i) { return at(i); }
  std::size_t size() const { return v_.size(); }
  bool empty() const { return v_.empty(); }
  void push_back(T t) { v_.push_back(std::move(t)); }
  void clear() { v_.clear(); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  std::vector<T>& items() { return v_; }
  const std::vector<T>& items() const { return v_; }
  const char* name() const { return name_; }
  void setName(const char* n) { name_ = n; }

 private:
  std::vector<T> v_;
  const char* name_ = nullptr;
};

}  // namespace sc
