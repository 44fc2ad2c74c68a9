#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What is kept of a programme's description to tell a rerun whose guide gives
// neither an episode nor a sub-title: the words of the description, folded
// (case and accents), each as a 32-bit hash, in order of hash. Two
// descriptions are "at least 90 % the same" when both are of some length (at
// least kLeastWords words) and the words they share, counted with their
// repeats and in any order, are at least nine tenths of the longer one's
// words: 18 shared words of 20 are the same description, 17 are not.
namespace rolmena::rules {

class DescriptionPrint {
  public:
    // A description shorter than this says too little to be told apart.
    static constexpr std::size_t kLeastWords = 12;
    // Words past this many are not kept.
    static constexpr std::size_t kMostWords = 200;

    static DescriptionPrint Of(std::string_view utf8Description);

    std::size_t Words() const { return hashes_.size(); }
    bool LongEnough() const { return hashes_.size() >= kLeastWords; }
    bool Empty() const { return hashes_.empty(); }

    // The hashes as hexadecimal numbers, one space apart, which FromText reads
    // back; empty for no description.
    std::string Text() const;
    static std::optional<DescriptionPrint> FromText(std::string_view text);

    bool operator==(const DescriptionPrint&) const = default;

  private:
    friend bool AlmostSame(const DescriptionPrint& a, const DescriptionPrint& b);

    std::vector<std::uint32_t> hashes_;
};

// Whether both are long enough and at least 90 % the same.
bool AlmostSame(const DescriptionPrint& a, const DescriptionPrint& b);

}  // namespace rolmena::rules
