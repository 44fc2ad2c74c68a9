/*
 * Checks a typed name before it joins the household, and moves the names between the roster and
 * the people file in the data directory. NameProblems works on the UTF-8 answer. It counts
 * characters, then converts to Windows-1252 for the duplicate and file-name tests. Load merges the
 * file into the names already held, and Save writes them back in sorted order.
 */
#include "core/roster.h"

#include <algorithm>
#include <iterator>

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/win1252.h"

namespace rolmena {

std::vector<NameProblem> NameProblems(std::string_view answer, const SortedTextList& names) {
    std::vector<NameProblem> problems;
    // Counts decoded characters, not bytes: an accented letter is one, and a malformed byte also
    // counts as one.
    if (win1252::CharacterCount(answer) > kMaximumNameLength) {
        problems.push_back(NameProblem::TooLong);
    }
    const auto spaces = std::count(answer.begin(), answer.end(), ' ');
    // One Space problem per space, so "a b c" gives two.
    problems.insert(problems.end(), static_cast<std::size_t>(spaces), NameProblem::Space);

    // The name becomes a file name, so it must be one the data directory can hold.
    const std::optional<std::string> name = win1252::FromUtf8(answer);
    if (name) {
        for (const std::string& listed : names) {
            // An exact byte comparison after conversion, so names that differ only in letter case
            // are not duplicates. An answer that cannot be converted is never reported as listed.
            if (listed == *name) {
                problems.push_back(NameProblem::AlreadyListed);
            }
        }
    }
    if (!name || !IsPlainFileName(*name)) {
        problems.push_back(NameProblem::NotAFileName);
    }
    return problems;
}

bool Roster::Load(const std::filesystem::path& dataDirectory) {
    const std::filesystem::path file = PeopleFile(dataDirectory);
    // A missing file is not an error: the roster stays as it is and the load counts as clean.
    if (!FileExists(file)) {
        return true;
    }
    CountedListContents contents = ReadCountedListContents(file);
    std::vector<std::string> names = names_.Items();
    names.insert(names.end(), std::make_move_iterator(contents.items.begin()),
                 std::make_move_iterator(contents.items.end()));
    // The new list is built aside and assigned last, so a throw from reading leaves names_
    // untouched. The stable sort keeps names already held ahead of equal ones from the file.
    names_ = SortedTextList(std::move(names));
    return contents.clean;
}

void Roster::Save(const std::filesystem::path& dataDirectory) const {
    WriteCountedList(PeopleFile(dataDirectory), names_.Items());
}

}  // namespace rolmena
