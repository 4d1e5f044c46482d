#pragma once
// Constants and error numbers of the recordset component, with the values the product tests.
namespace ADODB {

enum ObjectStateEnum : long { adStateClosed = 0, adStateOpen = 1 };

enum CursorTypeEnum : long {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum : long {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum DataTypeEnum : long { adEmpty = 0, adInteger = 3, adBoolean = 11, adChapter = 136, adVarChar = 200 };

enum PositionEnum : long { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

constexpr long adCmdUnspecified = -1;

// Run-time error numbers a caller's trap sees.
constexpr long adErrInvalidArgument = 3001;
constexpr long adErrNoCurrentRecord = 3021;
constexpr long adErrIllegalOperation = 3219;
constexpr long adErrFeatureNotAvailable = 3251;
constexpr long adErrItemNotFound = 3265;
constexpr long adErrDataConversion = 3421;
constexpr long adErrObjectClosed = 3704;
constexpr long adErrObjectOpen = 3705;
constexpr long adErrProviderNotFound = 3706;
constexpr long adErrInvalidConnection = 3709;
// The provider's "errors in command" (0x80040E14), raised for a shape command it cannot read.
constexpr long adErrShapeCommand = -2147217900L;

}  // namespace ADODB
