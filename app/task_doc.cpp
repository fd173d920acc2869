// The task table in Markdown: one line per row, the serial outputs by device
// kind after it. Names of code in the rows' words are set as code.
#include "app/task_doc.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/tasks.h"
#include "core/tick.h"
#include "devices/serial.h"

namespace {

// Turns the main loop's task table into Markdown and puts it into, or reads it out of, a page
// between two marker lines. TaskTableMarkdown walks the tasks and then the port outputs, with
// small helpers wording each cell: the due time, the device kinds, and the step or condition with
// its code names in backquotes. Find locates the place for both page functions, so they agree on
// what counts as the table, and a freshly written page reads back as exactly the generated text.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// A word of code: with an underscore, or a capital after a small letter
// (SampleVoltages, netState, outTick2).
bool IsCodeWord(std::string_view w) {
    if (w.find('_') != std::string_view::npos) return true;
    // The scan starts at the second letter because it compares each one with its neighbour.
    // "UpdateClock" matches at the e and C, while "ONLINE" and "Serial" do not and stay plain
    // text.
    for (size_t i = 1; i < w.size(); ++i)
        if (std::isupper(static_cast<unsigned char>(w[i])) && std::islower(static_cast<unsigned char>(w[i - 1])))
            return true;
    return false;
}

// Cuts the text into runs of letters, digits and underscores, and puts backquotes round the runs
// that look like code. Everything between them is copied unchanged: "G_fuelOutMsg written" gets
// backquotes round its first word alone.
std::string Words(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (!IsWordChar(text[i])) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && IsWordChar(text[j])) ++j;
        const std::string_view w = text.substr(i, j - i);
        if (IsCodeWord(w)) {
            out += '`';
            out += w;
            out += '`';
        } else {
            out += w;
        }
        i = j;
    }
    return out;
}

std::string Interval(uint32_t ticks) {
    // Rounded to the nearest millisecond, because the tick counts are not whole ones: 1638 ticks
    // are 49.99 ms and print as 50 ms, while 32768 ticks print as 1 s.
    const long ms = std::lround(ticks * 1000.0 / kTicksPerSecond);
    char text[64];
    if (ms % 1000 == 0) snprintf(text, sizeof text, "%u ticks (%ld s)", ticks, ms / 1000);
    else snprintf(text, sizeof text, "%u ticks (%ld ms)", ticks, ms);
    return text;
}

std::string When(const TaskRow& row) {
    switch (row.due) {
        case Due::kEveryPass: return "every pass";
        case Due::kMoreThan: return "more than " + Interval(row.ticks);
        case Due::kAtLeast: return Interval(row.ticks) + " or more";
        case Due::kNewSecond: return "each new second of the clock";
        case Due::kElseMoreThan: return "otherwise, more than " + Interval(row.ticks);
        case Due::kThen: return "then";
        case Due::kThenMoreThan: return "then, more than " + Interval(row.ticks);
        case Due::kByDriver: return row.only != nullptr ? row.only->text : "by a driver";
    }
    // Reached just by a value outside the enumerators; each case of the switch returns.
    return "";
}

std::string KindName(int32_t kind) {
    // A kind outside the name table yields the number alone. The table's names may be padded with
    // spaces, which are trimmed at both ends.
    std::string name = kind > 0 && kind < kSerialKindCount ? G_SerialFuncNames[kind] : "";
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return std::to_string(kind) + (name.empty() ? "" : " " + name);
}

}  // namespace

std::string TaskTableMarkdown() {
    std::string md = "| task | when | step | only when |\n|---|---|---|---|\n";
    for (const Task& task : MainLoopTasks()) {
        bool first = true;
        for (const TaskRow& row : task.rows) {
            md += "| ";
            // The task's name stands in its first row and the cell stays empty in the others.
            if (first) md += Words(task.name);
            first = false;
            md += " | " + When(row) + " | ";
            md += row.step[0] != '\0' ? Words(row.step) : std::string("the steps below");
            md += " | ";
            // For a row run by a driver the condition's words already fill the "when" column, so
            // they are not repeated here.
            if (row.only != nullptr && row.due != Due::kByDriver) md += Words(row.only->text);
            md += " |\n";
        }
    }
    md += "\n`SerialOutputs`, on each port 0 to 4 in turn (port 1 not while `serialDebugOn` is set), by the "
          "port's device kind; an interval counts from the port's `outTick`, which the step then sets:\n\n";
    md += "| device kinds | only when | interval | step |\n|---|---|---|---|\n";
    for (const PortOutput& out : PortOutputs()) {
        std::string kinds;
        for (int32_t kind : out.kinds) {
            // The list of kinds is filled from the front and its unused places are 0, so the first
            // 0 ends it.
            if (kind == 0) break;
            kinds += (kinds.empty() ? "" : ", ") + KindName(kind);
        }
        md += "| " + kinds + " | " + (out.only != nullptr ? Words(out.only->text) : std::string()) + " | ";
        md += out.ticks != 0 ? "more than " + Interval(out.ticks) : std::string("every pass");
        md += " | " + Words(out.step) + " |\n";
    }
    return md;
}

namespace {

// Where the table sits: from after the line kTaskTableBegin and a blank line
// up to the blank line before kTaskTableEnd; after is where the line after
// kTaskTableEnd starts.
bool Find(const std::string& page, size_t* from, size_t* to, size_t* after) {
    const std::string begin = std::string(kTaskTableBegin) + "\n\n";
    const std::string end = std::string("\n") + kTaskTableEnd + "\n";
    const size_t b = page.find(begin);
    if (b == std::string::npos) return false;
    *from = b + begin.size();
    // The end marker is searched with its leading newline. Starting one character early lets an
    // empty table match, where that newline belongs to the begin marker; the table is then taken
    // as empty.
    const size_t e = page.find(end, *from - 1);  // an empty table: the blank line is the begin's
    if (e == std::string::npos) return false;
    *to = e < *from ? *from : e;
    *after = e + end.size();
    return true;
}

}  // namespace

bool PageTaskTable(const std::string& page, std::string* table) {
    size_t from = 0, to = 0, after = 0;
    // When a marker is missing, the output string is left as it was.
    if (!Find(page, &from, &to, &after)) return false;
    *table = page.substr(from, to - from);
    return true;
}

bool PutTaskTable(const std::string& page, std::string* out) {
    size_t from = 0, to = 0, after = 0;
    if (!Find(page, &from, &to, &after)) return false;
    *out = page.substr(0, from) + TaskTableMarkdown() + "\n" + kTaskTableEnd + "\n" + page.substr(after);
    // The generated text ends in a newline, and one more is added to make the blank line that Find
    // expects before the end marker. Without it the next search would not give back the same
    // table.
    return true;
}
