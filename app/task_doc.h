// The task table as docs/architecture.md lists it, written from the table the
// main loop walks: tools/task_table writes the page, and a test fails when the
// page differs.
#pragma once
#include <string>

// The lines the table sits between on the page.
inline constexpr const char* kTaskTableBegin =
    "<!-- task table: written by tools/task_table from app/tasks.cpp, do not edit -->";
inline constexpr const char* kTaskTableEnd = "<!-- end of the task table -->";

// The tasks' rows and the serial outputs, in Markdown.
std::string TaskTableMarkdown();
// The text between the two lines of a page; false when it has no such place.
bool PageTaskTable(const std::string& page, std::string* table);
// The page with the text between the two lines replaced by TaskTableMarkdown().
bool PutTaskTable(const std::string& page, std::string* out);
