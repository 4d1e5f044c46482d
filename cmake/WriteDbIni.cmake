# Writes db.ini with today's date as the definitions' date: run when the definitions are built.
string(TIMESTAMP _today "%d/%m/%Y")
file(WRITE ${OUT} "[Database]\r\nDB_Date=${_today}\r\n")
