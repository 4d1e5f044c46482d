# Writes db.ini with today's date as the definitions' date, and a version that counts up with it
# (year, month, day): run when the definitions are built.
string(TIMESTAMP _today "%d/%m/%Y")
string(TIMESTAMP _version "%Y.%m.%d")
file(WRITE ${OUT} "[Database]\r\nDB_Version=${_version}\r\nDB_Date=${_today}\r\n")
