#pragma once
// What a workspace signs in with: the host, the e-mail address and the password.

#include <QString>

struct SignInData
{
    QString workspace;   // the host, e.g. "acme.carrowvane.cloud"
    QString identity;
    QString password;

    bool operator==(const SignInData &o) const
    {
        return workspace == o.workspace && identity == o.identity && password == o.password;
    }
    bool operator!=(const SignInData &o) const { return !(*this == o); }
};
