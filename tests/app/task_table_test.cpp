// The task table on the manual tick clock: the walk of each kind of row (also
// across the wrap of the tick counter), the steps after the merge at their
// rates, the rows' shape, and the page that lists the table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/task_doc.h"
#include "app/tasks.h"
#include "core/clock.h"
#include "core/tick.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "mapdata/nearest.h"
#include "records/flightdata.h"
#include "records/flightpath.h"
#include "records/mapfiles.h"
#include "tests/support/test_support.h"

namespace {

// ---- the walk ----

// Which rows of the small table below ran in a pass, by letter.
std::string g_ran;
bool g_gate = true, g_stepIf = true;
uint32_t g_stamps[4];

template <char C>
void Mark() {
    g_ran += C;
}

constexpr TaskCond kGate{[] { return g_gate; }, "the gate"};
constexpr TaskCond kStepIf{[] { return g_stepIf; }, "the step's own"};
constexpr TaskCond kPacket{nullptr, "after each packet"};

constexpr TaskRow kRows[] = {
    {"a", Mark<'a'>, Due::kMoreThan, 100, &g_stamps[0], &kGate},
    {"b", Mark<'b'>, Due::kThen, 0, nullptr, &kStepIf},
    {"c", Mark<'c'>, Due::kThenMoreThan, 250, &g_stamps[1], nullptr},
    {"d", Mark<'d'>, Due::kElseMoreThan, 50, &g_stamps[2], nullptr},
    {"e", Mark<'e'>, Due::kAtLeast, 1000, &g_stamps[3], nullptr},
    {"f", Mark<'f'>, Due::kNewSecond, 0, nullptr, nullptr},
    {"g", Mark<'g'>, Due::kThen, 0, nullptr, nullptr},
    {"h", Mark<'h'>, Due::kByDriver, 0, nullptr, &kPacket},
};
constexpr Task kSmall{"small", kRows};

class TaskWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ClockSetMainThread();
        g_gate = g_stepIf = true;
        G_newSecond = 0;
    }
    void TearDown() override { G_newSecond = 0; }
};

// From t0, just before the wrap of the tick counter, so that the later passes
// fall past it.
TEST_F(TaskWalk, EachKindOfRowRunsAtItsTimeUnderItsCondition) {
    constexpr uint32_t t0 = 0xFFFFFF00u;
    TickUseManualClock(t0);
    for (uint32_t& s : g_stamps) s = t0;
    struct Pass {
        uint32_t at;  // ticks after t0
        bool gate, stepIf, newSecond;
        const char* ran;
    };
    const Pass passes[] = {
        {50, true, true, false, ""},        // d: not more than 50 yet
        {51, true, true, false, "d"},       // d: while a has not opened
        {101, true, true, false, "ab"},     // a opens: b with it, d not
        {202, true, false, false, "a"},     // b's own condition fails
        {303, false, true, false, "d"},     // a's condition fails: no stamp, c not either
        {304, true, true, false, "abc"},    // a due since 202; c's own stamp since t0
        {999, true, true, false, "abc"},    // e: not 1000 yet
        {1000, true, true, false, "de"},    // e at 1000 exactly: at least, not more than
        {1000, true, true, true, "fg"},     // the new second, and the row under it
        {1000, true, true, false, ""},      // the second taken
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(testing::Message() << "t0 + " << p.at);
        TickSetManual(t0 + p.at);
        g_gate = p.gate;
        g_stepIf = p.stepIf;
        if (p.newSecond) G_newSecond = 1;
        g_ran.clear();
        RunTask(kSmall);
        EXPECT_EQ(g_ran, p.ran);
        EXPECT_EQ(G_newSecond, 0);
        if (p.at == 303) {
            EXPECT_EQ(g_stamps[0], t0 + 202) << "a condition that fails keeps the stamp";
        }
        if (p.at == 1000 && !p.newSecond) {
            EXPECT_EQ(g_stamps[3], t0 + 1000);
        }
    }
}

// ---- the steps after the merge ----

class AfterTheTasks : public ::testing::Test {
protected:
    void SetUp() override {
        ClockSetMainThread();
        TickUseManualClock(0x40000000);
        ResetTaskState();
        ResetFlightData();
        ResetMapNearestState();
        ResetMapQueueState();
        savedReady_ = G_mapReady;
        savedFileState_ = G_mapFileState;
        G_mapReady = 1;  // the nearest lists are rebuilt, here from an empty cache
        G_mapFileState = 0;
    }
    void TearDown() override {
        G_mapReady = savedReady_;
        G_mapFileState = savedFileState_;
        ResetMapNearestState();
        ResetTaskState();
    }
    static const Task& After() {
        const Task& t = MainLoopTasks().back();
        EXPECT_STREQ(t.name, "after the tasks");
        return t;
    }
    int32_t savedReady_ = 0, savedFileState_ = 0;
};

// The nearest lists once a second, the flight-path marker every 50 ms and one
// cache square's obstacles every 0.2 s, each when its interval has passed or
// more, after the merge of the same pass.
TEST_F(AfterTheTasks, NearestListsMarkerAndObstaclesAtTheirRates) {
    struct Case {
        const char* what;
        uint32_t interval;
        std::function<void()> arm;
        std::function<bool()> ran;
    };
    float speed = 100.0f;
    const std::vector<Case> cases = {
        {"the nearest lists", 32768, [] { G_mapNearest.count = 3; }, [] { return G_mapNearest.count == 0; }},
        {"the flight-path marker",
         1638,
         [&] {
             // A new ground speed for the merge to take: the marker shows it
             // only when it runs after the merge.
             speed += 10.0f;
             G_FlightData.gpsSpeed = speed;
             G_fpm.gsFpm = -1.0f;
         },
         [&] { return std::fabs(G_fpm.gsFpm - speed * 101.26859f) < 0.5f; }},
        {"the last square's obstacles, then the first's",
         6554,
         [] { G_taskState.obstacleSquare = 24; },
         [] { return G_taskState.obstacleSquare == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t t = GetNowTicks();
        G_taskState.nearestTick = G_taskState.fpmTick = G_taskState.obstacleTick = t;
        TickSetManual(t + c.interval - 1);
        c.arm();
        RunTask(After());
        EXPECT_FALSE(c.ran()) << "before its interval";
        TickSetManual(t + c.interval);
        c.arm();
        RunTask(After());
        EXPECT_TRUE(c.ran()) << "at its interval";
        c.arm();
        RunTask(After());
        EXPECT_FALSE(c.ran()) << "not again in the same tick";
    }
}

// ---- the table ----

// The walk reads the stamp of every timed row and opens the rows after a
// leading one; a row with no step only opens.
TEST(TaskTable, RowsAreWhatTheWalkNeeds) {
    std::vector<std::string> names;
    for (const Task& task : MainLoopTasks()) {
        names.push_back(task.name);
        bool leading = false;
        for (const TaskRow& row : task.rows) {
            SCOPED_TRACE(testing::Message() << task.name << ": " << row.step);
            const bool timed = row.due == Due::kMoreThan || row.due == Due::kAtLeast ||
                               row.due == Due::kElseMoreThan || row.due == Due::kThenMoreThan;
            EXPECT_EQ(row.stamp != nullptr, timed);
            EXPECT_EQ(row.ticks != 0, timed);
            const bool then = row.due == Due::kThen || row.due == Due::kThenMoreThan;
            if (then) {
                EXPECT_TRUE(leading) << "no leading row above";
            } else if (row.due != Due::kByDriver) {
                leading = true;
            }
            EXPECT_EQ(row.step[0] == '\0', row.run == nullptr);
            if (row.due == Due::kByDriver) {
                ASSERT_NE(row.only, nullptr) << "a driver-run row names its trigger";
            } else if (row.only != nullptr) {
                EXPECT_NE(row.only->holds, nullptr);
            }
        }
    }
    const std::vector<std::string> order = {"TaskSystem",  "TaskAhrs",   "TaskAir",       "TaskEngine",
                                            "TaskTraffic", "TaskNavSrc", "TaskAutopilot", "TaskWeather",
                                            "after the tasks"};
    EXPECT_EQ(names, order);
}

// docs/architecture.md lists the table as the code gives it.
TEST(TaskTable, ThePageListsTheTableTheLoopWalks) {
    const std::string page = testsupport::ReadFile(COCKPIT_SOURCE_DIR "/docs/architecture.md");
    std::string table;
    ASSERT_TRUE(PageTaskTable(page, &table)) << "docs/architecture.md has no place for the task table";
    EXPECT_EQ(table, TaskTableMarkdown()) << "write it with: build/test/tools/task_table --write docs/architecture.md";
}

// The writer puts the table between the two lines and leaves the rest; a page
// without them is refused.
TEST(TaskTable, TheWriterReplacesOnlyTheTable) {
    const std::string before = std::string("# Page\n\ntext\n\n") + kTaskTableBegin + "\n\n";
    const std::string after = std::string("\n") + kTaskTableEnd + "\n\nmore\n";
    std::string out, table;
    ASSERT_TRUE(PutTaskTable(before + "| stale | row |\n" + after, &out));
    EXPECT_EQ(out, before + TaskTableMarkdown() + after);
    ASSERT_TRUE(PageTaskTable(out, &table));
    EXPECT_EQ(table, TaskTableMarkdown());
    ASSERT_TRUE(PutTaskTable(before + after.substr(1), &out)) << "the place still empty";
    EXPECT_EQ(out, before + TaskTableMarkdown() + after);
    EXPECT_FALSE(PutTaskTable("# Page\n\nno table\n", &out));
    EXPECT_FALSE(PageTaskTable(before + "| no end |\n", &table));
}

}  // namespace
