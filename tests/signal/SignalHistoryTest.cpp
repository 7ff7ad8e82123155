// The undo history of the signals: steps undone and redone give the exact
// samples and attributes back, the history keeps within its budget by
// dropping its oldest steps, and the changes it makes itself move the
// former samples aside instead of copying them.
#include "signal/SignalHistory.h"

#include "platform/MemoryBudget.h"
#include "signal/DataManager.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace {

using Samples_t = std::vector<double>;

// Every signal with its samples and attributes.
struct TState {
    std::map<std::string, Samples_t> samples;
    std::map<std::string, std::string> attributes;
    friend bool operator==(const TState&, const TState&) = default;
};

TState StateOf(const TDataManager& registry) {
    TState state;
    for (const auto& [name, signal] : registry.Signals()) {
        const Block& b = signal->GetBlock();
        state.samples[name] = Samples(b);
        state.attributes[name] = std::to_string(b.Start()) + " " + std::to_string(b.Interval()) +
                                 " " + b.Unit() + " " + std::to_string(b.Domain());
    }
    return state;
}

TEST(SignalHistory, TwentyStepsUndoneAndRedoneGiveTheExactSamplesBack) {
    TDataManager registry;
    AddSignal(registry, "a", {1, 2, 3, 4});
    AddSignal(registry, "b", {0.1, 0.2});
    TSignalHistory history(1 << 20);
    // Each step: what it keeps, then its change.
    using Change = std::function<void(int)>;
    // b under its name of the moment (a step renames it to d and back).
    auto bName = [&] { return std::string(registry.FindSignal("b") != nullptr ? "b" : "d"); };
    const Change steps[] = {
        [&](int k) {
            registry.WriteBlock("a");
            for (int i = 0; i < registry.FindBlock("a")->GetSize(); ++i)
                registry.FindBlock("a")->At(i) = std::sin(k + i);
        },
        [&](int k) {
            history.KeepSample(registry, bName(), 1);
            registry.FindBlock(bName())->At(1) = k / 3.0;
        },
        [&](int k) {
            history.KeepAttributes(registry, "a");
            registry.FindBlock("a")->Interval() = 1.0 / (k + 1);
            registry.FindBlock("a")->SetUnit(k % 2 ? "ms" : "Hz");
        },
        [&](int) { history.Clear(registry, bName()); },
        [&](int k) { history.Resize(registry, "a", 2 + k % 5); },
        [&](int k) {
            const std::string name = "c" + std::to_string(k);
            registry.AddSignal(new TBlock(3, 1.0, "sec"), name);
            registry.FindBlock(name)->At(2) = k;
        },
        [&](int) { history.Rename(registry, bName(), bName() == "b" ? "d" : "b"); },
        [&](int k) { history.Delete(registry, "c" + std::to_string(k - 2)); },
    };
    std::vector<TState> states{StateOf(registry)};
    for (int k = 0; k < 20; ++k) {
        history.Begin(registry, "step " + std::to_string(k));
        steps[k % std::size(steps)](k);
        history.Commit(registry);
        states.push_back(StateOf(registry));
    }
    ASSERT_EQ(history.Steps(), 20u);
    for (int k = 19; k >= 0; --k) {
        EXPECT_EQ(history.UndoName(), "step " + std::to_string(k));
        history.Undo(registry);
        EXPECT_TRUE(StateOf(registry) == states[static_cast<size_t>(k)]) << "undo " << k;
    }
    EXPECT_FALSE(history.CanUndo());
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(history.Redo(registry), "step " + std::to_string(k));
        EXPECT_TRUE(StateOf(registry) == states[static_cast<size_t>(k) + 1]) << "redo " << k;
    }
    EXPECT_FALSE(history.CanRedo());
    // A new step after an undo takes the redo steps away.
    history.Undo(registry);
    history.Begin(registry, "new");
    history.KeepSample(registry, "a", 0);
    registry.FindBlock("a")->At(0) = 42;
    history.Commit(registry);
    EXPECT_FALSE(history.CanRedo());
    // A failed change leaves the history as it was.
    history.Begin(registry, "failed");
    registry.WriteBlock("a");
    history.Abandon();
    EXPECT_EQ(history.UndoName(), "new");
}

// Clear, Delete and Resize move the former samples aside: the block that
// comes back is the very one that left.
TEST(SignalHistory, ItsOwnChangesMoveTheSamplesAsideWithoutACopy) {
    TDataManager registry;
    AddSignal(registry, "a", Samples_t(1000, 0.5));
    TSignalHistory history(1 << 20);
    for (int change = 0; change < 3; ++change) {
        const double* samples = registry.FindBlock("a")->Data();
        history.Begin(registry, "change");
        if (change == 0)
            history.Clear(registry, "a");
        else if (change == 1)
            history.Delete(registry, "a");
        else
            history.Resize(registry, "a", 10);
        history.Commit(registry);
        history.Undo(registry);
        ASSERT_NE(registry.FindBlock("a"), nullptr);
        EXPECT_EQ(registry.FindBlock("a")->Data(), samples) << change;
        EXPECT_EQ(Samples(*registry.FindBlock("a")), Samples_t(1000, 0.5)) << change;
    }
    EXPECT_FALSE(history.Clear(registry, "nosuch"));
    EXPECT_FALSE(history.Delete(registry, "nosuch"));
}

// A step that changed nothing is no step: Undo still names the one before.
TEST(SignalHistory, AStepThatChangesNothingIsNotKept) {
    TDataManager registry;
    AddSignal(registry, "a", Samples_t(10, 0.5));
    TSignalHistory history(1 << 20);
    history.Begin(registry, "Clear a");
    history.Clear(registry, "a");
    EXPECT_TRUE(history.Commit(registry));
    history.Begin(registry, "Exec Fill");
    EXPECT_FALSE(history.Commit(registry));
    EXPECT_EQ(history.UndoName(), "Clear a");
    EXPECT_EQ(history.Steps(), 1U);
}

TEST(SignalHistory, TheOldestStepsGoToKeepWithinTheBudget) {
    TDataManager registry;
    AddSignal(registry, "a", Samples_t(100, 1));
    // Room for two copies of a.
    TSignalHistory history(2 * 100 * sizeof(double));
    for (int k = 0; k < 5; ++k) {
        history.Begin(registry, "step " + std::to_string(k));
        registry.WriteBlock("a");
        registry.FindBlock("a")->At(0) = k;
        history.Commit(registry);
        EXPECT_EQ(history.DroppedSteps(), k >= 2 ? 1 : 0) << k;
        EXPECT_FALSE(history.StepLost());
    }
    EXPECT_EQ(history.Steps(), 2u);
    EXPECT_LE(history.Bytes(), 2 * 100 * sizeof(double));
    EXPECT_EQ(history.Undo(registry), "step 4");
    EXPECT_EQ(history.Undo(registry), "step 3");
    EXPECT_EQ(registry.FindBlock("a")->At(0), 2.0);
    EXPECT_FALSE(history.CanUndo());

    // A step larger than the whole share is not kept, and says so.
    AddSignal(registry, "big", Samples_t(1000, 1));
    history.Begin(registry, "big");
    registry.WriteBlock("big");
    history.Commit(registry);
    EXPECT_TRUE(history.StepLost());
    EXPECT_FALSE(history.CanUndo());
}

// A copy that finds no memory takes older steps first; when none is left,
// the history is emptied, since an older step could no longer be undone
// right.
TEST(SignalHistory, ACopyWithoutMemoryEmptiesTheHistory) {
    TDataManager registry;
    AddSignal(registry, "a", Samples_t(1 << 16, 1));
    TSignalHistory history(std::size_t(1) << 40);
    history.Begin(registry, "first");
    registry.WriteBlock("a");
    history.Commit(registry);
    ASSERT_TRUE(history.CanUndo());
    const std::size_t budget = SampleBudget();
    // Room for the signal and not much more.
    SetSampleBudget(BudgetBytesInUse() + 1000);
    history.Begin(registry, "second");
    registry.WriteBlock("a");
    history.Commit(registry);
    EXPECT_EQ(history.DroppedSteps(), 1);
    EXPECT_TRUE(history.CanUndo());
    // No room for a copy even without the older step.
    SetSampleBudget(BudgetBytesInUse() - (std::size_t(1) << 16) * sizeof(double) + 1000);
    history.Begin(registry, "third");
    registry.WriteBlock("a");
    history.Commit(registry);
    SetSampleBudget(budget);
    EXPECT_TRUE(history.StepLost());
    EXPECT_FALSE(history.CanUndo());
}

} // namespace
