#pragma once
#include <QString>

// The account's name as the system knows it; the environment's only when it knows none.
QString loginName();
