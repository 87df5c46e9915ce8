#pragma once

// A found piece of text: characters [start, start + length) of one object of one page.
struct ReportMatch
{
    int page = -1;
    int object = -1;
    int start = 0;
    int length = 0;

    bool isValid() const { return page >= 0 && object >= 0; }
    bool operator==(const ReportMatch&) const = default;
};
