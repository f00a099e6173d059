Attribute VB_Name = "VxlRcv"
' vxlrcv.bas: the receiver library VxlRcv.dll for Visual Basic 5 and 6:
' its exports, constants, and helpers that read the 57-byte InfoRecord.
'
' Add this module to the project (Project, Add Module, Existing) and put
' VxlRcv.dll beside the program or in the Windows system directory. Every
' export is stdcall with a plain name, as Declare expects; results are
' 32-bit (Long). Call the library from the program's one thread.
'
' Why a Byte array and not a Type: the library's records are packed (no
' gaps); Visual Basic aligns each Long of a Type to 4 bytes and pads the Type
' to a multiple of 4. InfoRecord's Longs happen to sit at offsets 4 to 16,
' but a Type of it is 60 bytes, not 57, and CardSettings (a 2-byte port
' followed by Longs) cannot be written as a Type at all. So fetch a record
' into a Byte array with VxlFetch and read its fields with the VxlRec*
' functions, which copy them from their offsets with CopyMemory
' (RtlMoveMemory); the layout then depends on nothing of VB's.
'
' Typical use, polling on a timer (no window needed):
'     Kind = InitRcv(0, 0)        ' 4, 74 or 202: the card kind
'     CtrlIntr 0                  ' once, when polling starts
'     ' on every Timer event:
'     N = ReceiveInfo()
'     For I = 0 To N - 1
'         If VxlFetch(I, Rec) Then Debug.Print Hex$(VxlRecNumber(Rec)); ","; VxlRecClass(Rec)
'     Next
'     ' when polling ends:
'     CtrlIntr 1
'     RetrieveCard
Option Explicit

' ---- constants ---------------------------------------------------------------

' Version of this module and of the binaries it came with.
Public Const VXLRCV_VERSION_MAJOR As Long = 1
Public Const VXLRCV_VERSION_MINOR As Long = 2
Public Const VXLRCV_VERSION_PATCH As Long = 0
Public Const VXLRCV_VERSION_STRING As String = "1.2.0"

' Base ports of the card.
Public Const VXL_PORT_1E0 As Long = 480
Public Const VXL_PORT_2E0 As Long = 736

' InitRcv's results (checked in this order), and the card kinds it returns
' on success.
Public Const VXL_INIT_NO_CARD As Long = 0      ' no card answered in this call
Public Const VXL_INIT_BAD_PORT As Long = 1     ' configured base port is neither 480 nor 736
Public Const VXL_INIT_BAD_IRQ As Long = 2      ' configured interrupt line is none of 5, 7, 10, 11, 12, 15
Public Const VXL_INIT_BAD_MAGAZINE As Long = 3 ' configured magazine is above 7
Public Const VXL_INIT_NET_LISTENING As Long = 6 ' network build (net/VxlRcv.dll): listening for the relay
Public Const VXL_CARD_KIND_4 As Long = 4       ' older card: no interrupts; read it by polling
Public Const VXL_INIT_SETUP_INCOMPLETE As Long = 5 ' a card answered, but its set-up was cut short: see the guide
Public Const VXL_CARD_KIND_4A As Long = 74     ' card kind 4A
Public Const VXL_CARD_KIND_CA As Long = 202    ' card kind CA

' NetResult's counts, by index (network build net/VxlRcv.dll only; its export
' NetResult is bound at run time, as the card builds have none).
Public Const VXL_NET_ACCEPTED As Long = 0 ' datagrams taken in
Public Const VXL_NET_MISSING As Long = 1 ' datagrams lost on the way: the sum of the sequence gaps
Public Const VXL_NET_GAPS As Long = 2 ' sequence gaps
Public Const VXL_NET_OUT_OF_ORDER As Long = 3 ' dropped: repeated or out of order, or of an earlier relay run
Public Const VXL_NET_WRONG_SENDER As Long = 4 ' refused: not from the configured relay address
Public Const VXL_NET_KEY_FAILED As Long = 5 ' refused: keyed check missing or wrong
Public Const VXL_NET_MALFORMED As Long = 6 ' refused: not a relay datagram
Public Const VXL_NET_RESTARTS As Long = 7 ' relay restarts followed
Public Const VXL_NET_PACKETS As Long = 8 ' packets in the datagrams taken in
Public Const VXL_NET_COUNTERS As Long = 9

' Record flags: which optional bytes the packet carried.
Public Const VXL_FLAG_AUX As Long = 2     ' Aux holds a byte (else -1)
Public Const VXL_FLAG_SEGMENT As Long = 4 ' Segment holds a byte (else -1)
Public Const VXL_FLAG_LENGTH As Long = 8  ' ExplicitLength and Segmented come from a length byte

' Sizes and capacities.
Public Const VXL_PAYLOAD_SIZE As Long = 36    ' payload bytes in a record
Public Const VXL_RECORDS_MAX As Long = 99     ' records one ReceiveInfo call can make ready
Public Const VXL_SETUP_MESSAGE As Long = 2258 ' the notification message number the setup program uses

' InfoRecord: 57 bytes, packed, little-endian; the offsets of its fields.
Public Const VXL_RECORD_SIZE As Long = 57
Public Const VXL_OFS_FLAGS As Long = 0           ' Byte: VXL_FLAG_* bits
Public Const VXL_OFS_CLASS As Long = 1           ' Byte: number of hexadecimal digits of Number, 0..7
Public Const VXL_OFS_CLASS_HIGH_BIT As Long = 2  ' Byte: spare bit of the class field, 0 or 1
Public Const VXL_OFS_SEGMENTED As Long = 3       ' Byte: 1: one part of a larger whole
Public Const VXL_OFS_NUMBER As Long = 4          ' 32 bits: item number; 0 for class 0
Public Const VXL_OFS_AUX As Long = 8             ' 32 bits: aux byte 0..255, -1 when absent
Public Const VXL_OFS_SEGMENT As Long = 12        ' 32 bits: segment byte 0..255, -1 when absent
Public Const VXL_OFS_EXPLICIT_LENGTH As Long = 16 ' 32 bits: 0..63, -1 without a length byte
Public Const VXL_OFS_PAYLOAD_LENGTH As Long = 20 ' Byte: payload bytes, 0..36
Public Const VXL_OFS_PAYLOAD As Long = 21        ' 36 Bytes: payload

' ---- exports of VxlRcv.dll (ordinal in brackets) -------------------------------

' [16] Reads vxlrcv6.ini, registers the window and message with the driver,
' detects and sets up the card, tunes and registers the configured items.
' 1, 2 or 3 for a bad configuration, otherwise the card kind (4, 74, 202),
' or 0 when no card answered. A program that polls passes 0 for both.
Public Declare Function InitRcv Lib "VxlRcv.dll" (ByVal hWnd As Long, ByVal Message As Long) As Long
' [2] Detects the card at the configured port; called by InitRcv. 1 found, 0 none.
Public Declare Function TestPcVersion Lib "VxlRcv.dll" () As Long
' [6] Registers window and message with the driver; called by InitRcv.
Public Declare Sub RegisterWindow Lib "VxlRcv.dll" (ByVal hWnd As Long, ByVal Message As Long)
' [13] Tunes the configured channel; called by InitRcv. 1, or 0 for a channel outside 1..105.
Public Declare Function Tuner Lib "VxlRcv.dll" () As Long
' [10] Drains the card and selects the records to hand out: their number, 0..99.
Public Declare Function ReceiveInfo Lib "VxlRcv.dll" () As Long
' [7] Copies ready record Index (0 .. ReceiveInfo() - 1) into 57 bytes at
' Buffer: pass the first element of a Byte array of 57 (or use VxlFetch).
' 1 copied, 0 no such record.
Public Declare Function DataAcquisition Lib "VxlRcv.dll" (ByVal Index As Long, ByRef Buffer As Byte) As Long
' [9] Nonzero switches the card's interrupt requests on and re-arms the driver; 0 off.
Public Declare Function CtrlIntr Lib "VxlRcv.dll" (ByVal Enable As Long) As Long
' [11] Packets examined and packets decoded since load. The difference counts
' damaged copies thrown away, not records lost.
Public Declare Sub TestResult Lib "VxlRcv.dll" (ByRef PacketCount As Long, ByRef DecodedCount As Long)
' [3], [4] Register or cancel an information item and its sub-items. Always 1.
Public Declare Function RegisterInfo Lib "VxlRcv.dll" (ByVal Number As Long, ByVal InfoClass As Long) As Long
Public Declare Function CancelInfo Lib "VxlRcv.dll" (ByVal Number As Long, ByVal InfoClass As Long) As Long
' [8] Idles the card's decoder and switches its interrupt requests off. Returns 0.
Public Declare Function RetrieveCard Lib "VxlRcv.dll" () As Long
' [12] Does nothing.
Public Declare Sub Check Lib "VxlRcv.dll" (ByVal Value As Long)

' Copies Length bytes between two variables or array elements.
Private Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" (ByRef Destination As Any, ByRef Source As Any, ByVal Length As Long)

' ---- reading a record ------------------------------------------------------------

' Fetches ready record Index into Rec (made 57 bytes long). True when copied.
Public Function VxlFetch(ByVal Index As Long, Rec() As Byte) As Boolean
    ReDim Rec(0 To VXL_RECORD_SIZE - 1)
    VxlFetch = (DataAcquisition(Index, Rec(0)) = 1)
End Function

' The 32-bit little-endian field at Offset.
Public Function VxlRecLong(Rec() As Byte, ByVal Offset As Long) As Long
    Dim Value As Long
    CopyMemory Value, Rec(Offset), 4
    VxlRecLong = Value
End Function

Public Function VxlRecFlags(Rec() As Byte) As Long
    VxlRecFlags = Rec(VXL_OFS_FLAGS)
End Function

Public Function VxlRecClass(Rec() As Byte) As Long
    VxlRecClass = Rec(VXL_OFS_CLASS)
End Function

Public Function VxlRecClassHighBit(Rec() As Byte) As Long
    VxlRecClassHighBit = Rec(VXL_OFS_CLASS_HIGH_BIT)
End Function

Public Function VxlRecSegmented(Rec() As Byte) As Long
    VxlRecSegmented = Rec(VXL_OFS_SEGMENTED)
End Function

' Item numbers have at most 7 hexadecimal digits: always positive as a Long.
Public Function VxlRecNumber(Rec() As Byte) As Long
    VxlRecNumber = VxlRecLong(Rec, VXL_OFS_NUMBER)
End Function

Public Function VxlRecAux(Rec() As Byte) As Long
    VxlRecAux = VxlRecLong(Rec, VXL_OFS_AUX)
End Function

Public Function VxlRecSegment(Rec() As Byte) As Long
    VxlRecSegment = VxlRecLong(Rec, VXL_OFS_SEGMENT)
End Function

Public Function VxlRecExplicitLength(Rec() As Byte) As Long
    VxlRecExplicitLength = VxlRecLong(Rec, VXL_OFS_EXPLICIT_LENGTH)
End Function

Public Function VxlRecPayloadLength(Rec() As Byte) As Long
    VxlRecPayloadLength = Rec(VXL_OFS_PAYLOAD_LENGTH)
End Function

' The payload's bytes (PayloadLength of them) into Payload; an empty payload
' leaves Payload erased.
Public Sub VxlRecPayload(Rec() As Byte, Payload() As Byte)
    Dim Length As Long
    Length = VxlRecPayloadLength(Rec)
    If Length > VXL_PAYLOAD_SIZE Then Length = VXL_PAYLOAD_SIZE
    If Length = 0 Then
        Erase Payload
        Exit Sub
    End If
    ReDim Payload(0 To Length - 1)
    CopyMemory Payload(0), Rec(VXL_OFS_PAYLOAD), Length
End Sub

' The payload as text: the broadcast's texts are code page 936 (GBK); on a
' Chinese Windows StrConv turns them into a VB string.
Public Function VxlRecPayloadText(Rec() As Byte) As String
    Dim Payload() As Byte
    If VxlRecPayloadLength(Rec) = 0 Then
        VxlRecPayloadText = ""
        Exit Function
    End If
    VxlRecPayload Rec, Payload
    VxlRecPayloadText = StrConv(Payload, vbUnicode)
End Function
