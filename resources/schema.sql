-- Company database layout. Text sizes are the longest entries the editors accept;
-- the invoice editor reads the size of [Invoice Details].InvoiceLine back at run time.
-- Dates are ISO text (YYYY-MM-DD, with " HH:MM:SS" when a time is kept).

CREATE TABLE TavrelMeta (
    Name  VARCHAR(50) PRIMARY KEY NOT NULL,
    Value TEXT
);

CREATE TABLE Addresses (
    AddressID    INTEGER PRIMARY KEY,
    contactname  VARCHAR(30),
    AddressLine1 VARCHAR(30),
    AddressLine2 VARCHAR(30),
    city         VARCHAR(30),
    state        VARCHAR(30),
    postcode     VARCHAR(30),
    country      VARCHAR(30),
    phonenumber  VARCHAR(30),
    faxnumber    VARCHAR(30),
    email        VARCHAR(30)
);

CREATE TABLE PaymentTerms (
    PtermId     INTEGER PRIMARY KEY,
    PaymentTerm VARCHAR(50)
);

CREATE TABLE Customers (
    CustomerId        INTEGER PRIMARY KEY,
    CustomerRef       VARCHAR(12),
    CustomerName      VARCHAR(50),
    BillingAddressId  INTEGER,
    ShippingAddressId INTEGER,
    Ptermid           INTEGER,
    CreditLimit       REAL,
    Discount          REAL
);
CREATE INDEX CustomersByRef ON Customers (CustomerRef COLLATE NOCASE);
CREATE INDEX CustomersByName ON Customers (CustomerName COLLATE NOCASE);

CREATE TABLE Products (
    ProductId   INTEGER PRIMARY KEY,
    ProductRef  VARCHAR(12),
    ProductName VARCHAR(50),
    UnitPrice   REAL,
    taxable     BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX ProductsByRef ON Products (ProductRef COLLATE NOCASE);
CREATE INDEX ProductsByName ON Products (ProductName COLLATE NOCASE);

CREATE TABLE Invoices (
    InvoiceId     INTEGER PRIMARY KEY,
    InvoiceNumber REAL,
    CustomerId    INTEGER,
    InvoiceDate   DATE,
    Discount      REAL,
    TaxRate       REAL,
    SubTotal      REAL,
    TaxTotal      REAL,
    GrandTotal    REAL,
    TotalPayments REAL
);
CREATE INDEX InvoicesByNumber ON Invoices (InvoiceNumber);
CREATE INDEX InvoicesByCustomer ON Invoices (CustomerId);
CREATE INDEX InvoicesByDate ON Invoices (InvoiceDate);

CREATE TABLE [Invoice Details] (
    InvoiceDetailId INTEGER PRIMARY KEY,
    InvoiceId       INTEGER NOT NULL REFERENCES Invoices (InvoiceId) ON DELETE CASCADE,
    InvoiceLine     VARCHAR(60),
    Quantity        REAL,
    UnitPrice       REAL,
    taxable         BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX InvoiceDetailsByInvoice ON [Invoice Details] (InvoiceId);

CREATE TABLE Payments (
    PaymentId        INTEGER PRIMARY KEY,
    InvoiceId        INTEGER NOT NULL REFERENCES Invoices (InvoiceId) ON DELETE CASCADE,
    PaymentAmount    REAL,
    PaymentDate      DATE,
    PaymentText      VARCHAR(25),
    CreditCardNumber VARCHAR(30),
    CardHoldersName  VARCHAR(50)
);
CREATE INDEX PaymentsByInvoice ON Payments (InvoiceId);
CREATE INDEX PaymentsByDate ON Payments (PaymentDate);

CREATE TABLE [Company Details] (
    CompanyId         INTEGER,
    CompanyName       VARCHAR(50),
    CompanyNumber     VARCHAR(50),
    AddressId         INTEGER,
    SalesTaxRate      REAL,
    NextInvoiceNumber REAL,
    LogoPath          VARCHAR(100),
    InvoiceMsgLine1   VARCHAR(50),
    InvoiceMsgLine2   VARCHAR(50),
    InvoiceMsgLine3   VARCHAR(50),
    StatementMsgLine1 VARCHAR(50),
    StatementMsgLine2 VARCHAR(50),
    StatementMsgLine3 VARCHAR(50)
);

-- History of changes. Kept apart at the end: a company file made before it gets these
-- tables at its first recorded change. Kept small: with them the whole layout still fits
-- the file's first page, which a repair of a damaged file relies on.
-- One change set per action that wrote (a save, a delete, a posting, a purge, an undo),
-- and every row it inserted (I), changed (U) or deleted (D), with the row's values before
-- and after as a JSON object.
CREATE TABLE TavrelChangeSets (
    ChangeSetId INTEGER PRIMARY KEY,
    ChangedAt   DATETIME,
    UserName    TEXT,
    Action      TEXT,
    RecordKind  TEXT,
    UndoneBy    INTEGER
);

CREATE TABLE TavrelChangeRows (
    ChangeRowId  INTEGER PRIMARY KEY,
    ChangeSetId  INTEGER NOT NULL,
    TableName    TEXT,
    RowKey       INTEGER,
    Operation    TEXT,
    BeforeValues TEXT,
    AfterValues  TEXT
);
CREATE INDEX ChangeRowsBySet ON TavrelChangeRows (ChangeSetId);
CREATE INDEX ChangeRowsByRow ON TavrelChangeRows (TableName, RowKey);
