#pragma once
#include <QString>
#include <exception>

// An error with a number and a description, the way every trapped failure is reported
// to the user ("MAI013-3343 : Unrecognized database format ...").
class AppError : public std::exception
{
public:
    AppError(long number, QString description)
        : m_number(number), m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}
    long number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    long m_number;
    QString m_description;
    QByteArray m_utf8;
};

// The number and description of the exception being handled right now (inside a catch
// block), or number 0 with an empty description outside any handler.
struct ErrInfo
{
    long number = 0;
    QString description;
};
ErrInfo currentError();
