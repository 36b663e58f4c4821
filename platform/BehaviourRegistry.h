#pragma once
// Behaviour classes by name, for scene files and tools.
#include <map>
#include <string>

#include "platform/Behaviour.h"

namespace sc {

class BehaviourRegistry {
 public:
  template <class T>
  void add() {
    const TypeInfo& ti = typeInfoOf<T>();
    types_[ti.name] = &ti;
  }
  const TypeInfo* find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
  }
  const std::map<std::string, const TypeInfo*>& all() const { return types_; }

 private:
  std::map<std::string, const TypeInfo*> types_;
};

}  // namespace sc
