/*
 * Reports the exception in flight as a number and description: AppError's own, fixed numbers for
 * memory and standard exceptions, else a generic text.
 */
#include "AppError.h"

ErrInfo currentError()
{
    std::exception_ptr p = std::current_exception();
    if (!p)
        return {};
    try {
        std::rethrow_exception(p);
    } catch (const AppError& e) {
        return {e.number(), e.description()};
    } catch (const std::bad_alloc&) {
        return {7, QStringLiteral("Out of memory")};
    } catch (const std::exception& e) {
        return {5, QString::fromUtf8(e.what())};
    } catch (...) {
        return {5, QStringLiteral("Unexpected failure")};
    }
}
