#include "db/DatabaseCreator.h"
