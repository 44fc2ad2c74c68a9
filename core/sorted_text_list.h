#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rolmena {

// A list of Windows-1252 texts kept in ascending case-insensitive order
// (win1252::Compare). Items are addressed by a zero-based index; equal texts
// may stand side by side, a new one after those already there.
class SortedTextList {
  public:
    SortedTextList() = default;
    // Sorts the texts once, keeping the order of equal texts: the same list
    // as inserting them one by one, in O(n log n) whatever their order.
    explicit SortedTextList(std::vector<std::string> texts);
    // Texts that the caller has just put in that order itself, so that they
    // are not compared all over again.
    static SortedTextList FromOrdered(std::vector<std::string> texts);

    // Inserts the text at its sorted position and returns that position.
    std::size_t Insert(std::string text);
    // The position that Insert would give the text: after every equal one.
    std::size_t InsertionPoint(std::string_view text) const;
    // Removes the item at `index`; an index that refers to no item changes
    // nothing and gives false.
    bool RemoveAt(std::size_t index);
    void Clear() { items_.clear(); }

    std::size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](std::size_t index) const { return items_[index]; }
    const std::vector<std::string>& Items() const { return items_; }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<std::string> items_;
};

}  // namespace rolmena
