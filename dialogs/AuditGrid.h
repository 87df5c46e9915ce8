#pragma once

class QTableView;

// The look both change log windows give their grid: whole rows, read only, the changes column
// wrapped and each row as tall as its lines.
namespace AuditGrid {

void setUp(QTableView* view);

} // namespace AuditGrid
