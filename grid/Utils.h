#pragma once

#include <QString>

// The n-th item (from 1) of text split at separator; empty when text has fewer items, the
// first item when n is 1 or less.
QString GetDelimitedItem(int n, const QString& text, const QString& separator);
