#pragma once

#include <QDate>
#include <QString>
#include <optional>

// What the payments register lists: a period of payment dates and the student and source
// conditions, each with a value that means "all".
struct PayRegisterFilter
{
    static constexpr int AllFaculties = 0;
    static constexpr int AllCountries = 0;
    static constexpr int AllCourses = -1;
    // A payment without a source has PAY_FROM_ID 0, so "all" needs a key of its own.
    static constexpr int AllSources = -1;

    // Either end may be empty: the period is open on that side.
    QDate dateFrom;
    QDate dateTo;
    int faculty = AllFaculties;
    int country = AllCountries;
    // No value: the students without a year of study.
    std::optional<int> course = AllCourses;
    int source = AllSources;
    // A part of the surname, letter case ignored; empty: every student.
    QString name;

    // The first and the last day of the month of day.
    static PayRegisterFilter monthOf(const QDate& day);
};

// How the register sums its rows up: one row per group, or the payments themselves.
enum class PayRegisterGrouping
{
    None,
    Month,
    Faculty,
    Source,
    Country,
};
