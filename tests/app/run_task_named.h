// Runs one task of the main loop's table, found by its name.
#pragma once
#include <gtest/gtest.h>

#include <string_view>

#include "app/tasks.h"

inline void RunTaskNamed(std::string_view name) {
    for (const Task& task : MainLoopTasks()) {
        if (name == task.name) {
            RunTask(task);
            return;
        }
    }
    ADD_FAILURE() << "no task " << name;
}
