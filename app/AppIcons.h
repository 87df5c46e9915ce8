#pragma once

#include <QIcon>

// The pictures of the main window's image list and buttons, drawn at run time.
namespace AppIcons {

enum Image
{
    Add = 0,
    Edit = 1,
    Delete = 2,
    Print = 3
};

QIcon image(Image which);
QIcon clearFilter();
QIcon collapsePanel();

} // namespace AppIcons
