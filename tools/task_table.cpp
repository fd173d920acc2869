// task_table: the task table of docs/architecture.md, written from the table
// the main loop walks (app/tasks.cpp).
//
//   task_table              prints it
//   task_table --check DOC  fails when DOC's table differs
//   task_table --write DOC  puts the table into DOC
//
// The table sits in DOC between the lines of app/task_doc.h.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/task_doc.h"

namespace {

bool Read(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        fputs(TaskTableMarkdown().c_str(), stdout);
        return 0;
    }
    const bool check = argc == 3 && strcmp(argv[1], "--check") == 0;
    const bool write = argc == 3 && strcmp(argv[1], "--write") == 0;
    if (!check && !write) {
        fprintf(stderr, "usage: task_table [--check DOC | --write DOC]\n");
        return 2;
    }
    std::string page, table, out;
    if (!Read(argv[2], &page)) {
        fprintf(stderr, "task_table: cannot read %s\n", argv[2]);
        return 2;
    }
    if (!PageTaskTable(page, &table) || !PutTaskTable(page, &out)) {
        fprintf(stderr, "task_table: %s has no place for the table (the lines \"%s\" and \"%s\")\n", argv[2],
                kTaskTableBegin, kTaskTableEnd);
        return 2;
    }
    if (check) {
        if (table == TaskTableMarkdown()) return 0;
        fprintf(stderr, "task_table: the task table of %s differs from app/tasks.cpp; write it with\n"
                        "  task_table --write %s\n", argv[2], argv[2]);
        return 1;
    }
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f << out;
    if (!f) {
        fprintf(stderr, "task_table: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}
