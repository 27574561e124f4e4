#pragma once
#include <QObject>
#include <functional>
#include <vector>

// Test classes register themselves, so one executable runs every class of a subsystem.
namespace TestRegistry {
using Factory = std::function<QObject*()>;
std::vector<Factory>& factories();
inline bool add(Factory f)
{
    factories().push_back(std::move(f));
    return true;
}
}

#define TAVREL_TEST(Class) \
    static const bool Class##_registered = TestRegistry::add([] { return new Class; });
