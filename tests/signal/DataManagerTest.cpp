/*
 * Exercises the registry that owns signals by name: adding hands a block over, and replacing or
 * removing its name destroys it. Ownership is observed through blocks that bump a counter in their
 * destructor. The current name is state of its own beside the signals, moved by adding, renaming
 * and removing, and it can name a signal that does not exist.
 */
#include "signal/DataManager.h"
#include "signal/SignalNames.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/Signals.h"

namespace {

// Counts destroyed blocks, to see what the registry owns.
struct CountedBlock : TBlock {
    explicit CountedBlock(int* destroyed, int size = 1) : TBlock(size, 1, "sec"), m_p(destroyed) {}
    ~CountedBlock() override { ++*m_p; }
    int* m_p;
};

TEST(DataManager, StartsEmptyWithCurrentZero) {
    TDataManager dm;
    // The initial current name is plain text: no signal "0" exists, as the lookup below shows.
    // Clear goes back to it, while removing the last signal leaves an empty name instead.
    EXPECT_EQ("0", dm.GetCurrent());
    EXPECT_EQ("", dm.GetNames());
    EXPECT_EQ(nullptr, dm.FindSignal("0"));
    EXPECT_EQ(nullptr, dm.FindBlock(""));
    dm.AddSignal(new TBlock(1, 1.0, "sec"), "a");
    dm.Clear();
    EXPECT_EQ("0", dm.GetCurrent());
    EXPECT_EQ("", dm.GetNames());
}

TEST(DataManager, ListsNamesInByteOrder) {
    TDataManager dm;
    for (const char* name : {"b", "B", "a", "ab", "", "\xe9t\xe9", "a b"})
        dm.AddSignal(new TBlock(1, 1, ""), name);
    // Each add makes its signal current, so the last one added wins, not the first in the list.
    EXPECT_EQ("a b", dm.GetCurrent());
    // Upper case first, a proper prefix before its extensions, codes above
    // 127 after ASCII.
    EXPECT_EQ(std::string("\nB\na\na b\nab\nb\n\xe9t\xe9\n"), dm.GetNames());
    EXPECT_NE(nullptr, dm.FindSignal(""));
    EXPECT_EQ(nullptr, dm.FindSignal("A"));
}

TEST(DataManager, AddFindAndReplace) {
    TDataManager dm;
    int destroyed = 0;
    auto* first = new CountedBlock(&destroyed);
    dm.AddSignal(first, "x");
    EXPECT_EQ(first, dm.FindSignal("x"));
    EXPECT_EQ(&first->GetBlock(), dm.FindBlock("x"));
    // Adding a block again under its own name must not count as a replacement, or the registry
    // would destroy the block it goes on holding.
    dm.AddSignal(first, "x");
    EXPECT_EQ(0, destroyed);

    auto* second = new CountedBlock(&destroyed);
    // Moves the current name away from "x", so that the check at the end proves that replacing
    // makes "x" current again.
    dm.SetCurrent("elsewhere");
    dm.AddSignal(second, "x");
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(second, dm.FindSignal("x"));
    EXPECT_EQ("x", dm.GetCurrent());
}

TEST(DataManager, RemoveDestroysAndMovesCurrent) {
    TDataManager dm;
    int destroyed = 0;
    dm.AddSignal(new CountedBlock(&destroyed), "b");
    dm.AddSignal(new CountedBlock(&destroyed), "B");
    dm.AddSignal(new CountedBlock(&destroyed), "a");
    dm.RemoveSignal("a");
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ("B\nb\n", dm.GetNames());
    // The removed "a" was current as the last one added; the first name left in byte order takes
    // over.
    EXPECT_EQ("B", dm.GetCurrent());

    dm.SetCurrent("b");
    // Even a name that is not found moves the current name to the first in the list, here from "b"
    // to "B".
    dm.RemoveSignal("nothing");
    EXPECT_EQ("B\nb\n", dm.GetNames());
    EXPECT_EQ("B", dm.GetCurrent());

    dm.RemoveSignal("B");
    dm.RemoveSignal("b");
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ("", dm.GetCurrent());
    dm.RemoveSignal("b");
    EXPECT_EQ("", dm.GetNames());
}

TEST(DataManager, RenameMovesTheSameBlock) {
    TDataManager dm;
    int destroyed = 0;
    auto* x = new CountedBlock(&destroyed, 3);
    x->GetBlock().At(1) = 5;
    x->GetBlock().Domain() = dmComp;
    dm.AddSignal(x, "x");
    dm.AddSignal(new CountedBlock(&destroyed), "z");
    // "z" was added last and is current here, so the rename itself must make "y" current.
    dm.RenameSignal("x", "y");
    EXPECT_EQ(nullptr, dm.FindSignal("x"));
    EXPECT_EQ(x, dm.FindSignal("y"));
    EXPECT_EQ(5, dm.FindBlock("y")->At(1));
    EXPECT_EQ(dmComp, dm.FindBlock("y")->Domain());
    EXPECT_EQ("y", dm.GetCurrent());
    EXPECT_EQ(0, destroyed);

    dm.RenameSignal("nothing", "q");
    EXPECT_EQ("y\nz\n", dm.GetNames());
    EXPECT_EQ("y", dm.GetCurrent());

    // Old and new name are the same: freeing the holder of the new name first would destroy the
    // block being renamed.
    dm.RenameSignal("y", "y");
    EXPECT_EQ(x, dm.FindSignal("y"));
    EXPECT_EQ(0, destroyed);
}

TEST(DataManager, MakeUniqueNameAlwaysAddsTheFirstFreeSuffix) {
    TDataManager dm;
    EXPECT_EQ("data_1", dm.MakeUniqueName("data"));
    dm.AddSignal(new TBlock(1, 1, ""), "data_2");
    // The bare name "data" is free, yet a suffix is added; the search starts at 1, so it fills the
    // gap below data_2.
    EXPECT_EQ("data_1", dm.MakeUniqueName("data"));
    dm.AddSignal(new TBlock(1, 1, ""), "data_1");
    EXPECT_EQ("data_3", dm.MakeUniqueName("data"));
    EXPECT_EQ("_1", dm.MakeUniqueName(""));
}

TEST(DataManager, ResizeKeepsLeadingSamplesIntervalAndUnit) {
    struct Case {
        int size;
        std::vector<double> expected;
    } cases[] = {{6, {1, 2, 3, 4, 0, 0}}, {2, {1, 2}}, {4, {1, 2, 3, 4}}, {0, {}}};
    for (const Case& c : cases) {
        TDataManager dm;
        auto* t = new TBlock(4, 0.5, "ms");
        Assign(t->GetBlock(), {1, 2, 3, 4});
        Block& b = t->GetBlock();
        b.Interval() = 0.5;
        b.SetUnit("ms");
        b.Start() = 3.0;
        b.Domain() = dmPower;
        dm.AddSignal(t, "s");
        dm.ResizeSignal("s", c.size);
        // The block is resized in place, so the reference b stays valid. Start and domain fall
        // back to 0 and dmTime, unlike interval and unit.
        EXPECT_EQ(&b, dm.FindBlock("s"));
        EXPECT_EQ(c.expected, Samples(b)) << c.size;
        EXPECT_EQ(0.5, b.Interval());
        EXPECT_EQ("ms", b.Unit());
        EXPECT_EQ(0.0, b.Start());
        EXPECT_EQ(dmTime, b.Domain());
    }
    TDataManager dm;
    dm.ResizeSignal("missing", 3);
    EXPECT_EQ("", dm.GetNames());
}

// A signal read from a file is named after it, in letters, digits and "_",
// and made unique as a new signal is.
TEST(DataManager, SignalsReadFromFilesAreNamedAfterThem) {
    TDataManager registry;
    AddSignal(registry, "take", {1});
    const std::pair<const char*, const char*> cases[] = {
        {"/music/take.wav", "take_1"},
        {"/music/take 2.flac", "take_2"},
        {"relative/a.b.wav", "a_b"},
        {"/music/.wav", "_wav"},
        {"/m/\xc3\xa9t\xc3\xa9.wav", "__t__"},
        {"/m/noext", "noext"},
        {"/m/", "data"},
    };
    // The suffix comes only when the name is taken: "take" gives take_1, but "take 2" becomes the
    // free take_2. Only the last extension is cut, a leading dot starts none, each byte of a UTF-8
    // letter gives its own "_", and an empty file name falls back to "data".
    for (const auto& [path, name] : cases)
        EXPECT_EQ(SignalNameForFile(path, registry), name) << path;
}

} // namespace
