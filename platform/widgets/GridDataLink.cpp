/*
 * Estimates how many characters a field's values take on screen from its type alone.
 */
#include "platform/widgets/GridDataLink.h"

int GridDataLink::displayWidth(const FieldInfo& field)
{
    switch (field.type) {
    case FieldType::String:
        // Strings use their declared size; unlisted types fall to the default of 10.
        return field.size;
    case FieldType::SmallInt:
        return 6;
    case FieldType::Integer:
        return 11;
    case FieldType::LargeInt:
        return 15;
    case FieldType::Float:
    case FieldType::Bcd:
        return 16;
    case FieldType::Date:
    case FieldType::Time:
        return 10;
    case FieldType::DateTime:
        return 18;
    case FieldType::Boolean:
        return 5;
    default:
        return 10;
    }
}
