#pragma once

#include <QString>
#include <optional>

// What the student list shows: the filter box and the name search of the main window.
struct StudentFilter
{
    static constexpr int AllFaculties = 0;
    static constexpr int AllCountries = 0;
    static constexpr int AllCourses = -1;

    int faculty = AllFaculties;
    int country = AllCountries;
    // No value: the students without a year of study.
    std::optional<int> course = AllCourses;
    // A part of the surname, letter case ignored; empty: every student.
    QString name;
};
