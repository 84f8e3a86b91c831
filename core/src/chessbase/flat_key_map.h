// A map from move keys to values kept as one vector sorted by key. A game's annotations
// touch a few dozen keys, mostly in rising order: one allocation and a binary search beat
// a hash map's node per entry. The interface is the part of std::map the readers use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace tavrik::chessbase {

template <typename Value>
class FlatKeyMap {
 public:
  using key_type = uint32_t;
  using value_type = std::pair<key_type, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

  iterator find(key_type key) {
    const auto it = lower(key);
    return it != entries_.end() && it->first == key ? it : entries_.end();
  }
  const_iterator find(key_type key) const {
    const auto it = lower(key);
    return it != entries_.end() && it->first == key ? it : entries_.end();
  }
  bool contains(key_type key) const { return find(key) != end(); }
  size_t count(key_type key) const { return contains(key) ? 1 : 0; }

  const Value& at(key_type key) const {
    const auto it = find(key);
    if (it == end()) throw std::out_of_range("FlatKeyMap::at");
    return it->second;
  }

  // The value of `key`, created empty when missing. A key above all others appends.
  Value& operator[](key_type key) {
    if (entries_.empty() || entries_.back().first < key) {
      if (entries_.capacity() == 0) entries_.reserve(64);  // most games' keys at one go
      return entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                                    std::forward_as_tuple()).second;
    }
    const auto it = lower(key);
    if (it != entries_.end() && it->first == key) return it->second;
    return entries_.emplace(it, std::piecewise_construct, std::forward_as_tuple(key),
                            std::forward_as_tuple())->second;
  }

  size_t erase(key_type key) {
    const auto it = find(key);
    if (it == end()) return 0;
    entries_.erase(it);
    return 1;
  }

 private:
  iterator lower(key_type key) {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, key_type k) { return e.first < k; });
  }
  const_iterator lower(key_type key) const {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, key_type k) { return e.first < k; });
  }

  std::vector<value_type> entries_;
};

}  // namespace tavrik::chessbase
