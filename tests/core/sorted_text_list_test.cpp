#include "core/sorted_text_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rolmena {
namespace {

using Items = std::vector<std::string>;

TEST(SortedTextList, InsertsAtTheSortedPositionAndTellsWhere) {
    SortedTextList list;
    EXPECT_EQ(list.Insert("Maria"), 0u);
    EXPECT_EQ(list.Insert("ana"), 0u);
    EXPECT_EQ(list.Insert("Pedro"), 2u);
    EXPECT_EQ(list.Insert("Bia"), 1u);
    EXPECT_EQ(list.Items(), (Items{"ana", "Bia", "Maria", "Pedro"}));
}

TEST(SortedTextList, KeepsEqualTextsInTheOrderTheyCame) {
    SortedTextList list(Items{"ana", "Bia", "Ana", "ana", "ANA"});
    EXPECT_EQ(list.Items(), (Items{"ana", "Ana", "ana", "ANA", "Bia"}));
    // A second list built from the first's order keeps that order: a roster
    // written and read back does not shuffle names that differ only in case.
    EXPECT_EQ(SortedTextList(list.Items()).Items(), list.Items());
}

TEST(SortedTextList, RemovesByZeroBasedIndexAndIgnoresIndexesBeyondTheEnd) {
    SortedTextList list(Items{"a", "b", "c"});
    EXPECT_TRUE(list.RemoveAt(1));
    EXPECT_EQ(list.Items(), (Items{"a", "c"}));
    EXPECT_FALSE(list.RemoveAt(2));
    EXPECT_FALSE(list.RemoveAt(static_cast<std::size_t>(-1)));
    EXPECT_EQ(list.Items(), (Items{"a", "c"}));
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.RemoveAt(0));
}

}  // namespace
}  // namespace rolmena
