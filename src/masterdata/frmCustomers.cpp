#include "frmCustomers.h"

frmCustomers::frmCustomers(QWidget* parent) : QDialog(parent) {}
frmCustomers::~frmCustomers() = default;
void frmCustomers::CustomerNew() {}
void frmCustomers::CustomerPick(long) {}
bool frmCustomers::CustomerDelete(long) { return false; }
