// BLXBodyCountingParameters: cell, order and segment counts passed to every
// operator beside its approximation and cell-restructuring parameters.
#ifndef BLXBodyCountingParameters_H
#define BLXBodyCountingParameters_H

class BLXBodyCountingParameters {
 public:
  int GetNumberCellsDim0() const { return _numberCellsDim0; }
  void SetNumberCellsDim0(int n) { _numberCellsDim0 = n; }
  int GetNumberCellsDim1() const { return _numberCellsDim1; }
  void SetNumberCellsDim1(int n) { _numberCellsDim1 = n; }
  int GetNumberCellsDim2() const { return _numberCellsDim2; }
  void SetNumberCellsDim2(int n) { _numberCellsDim2 = n; }
  int GetMaxOrder() const { return _maxOrder; }
  void SetMaxOrder(int n) { _maxOrder = n; }
  int GetMaxOrderU() const { return _maxOrderU; }
  void SetMaxOrderU(int n) { _maxOrderU = n; }
  int GetMaxOrderV() const { return _maxOrderV; }
  void SetMaxOrderV(int n) { _maxOrderV = n; }
  int GetMaxSegment() const { return _maxSegment; }
  void SetMaxSegment(int n) { _maxSegment = n; }
  int GetMaxSegmentU() const { return _maxSegmentU; }
  void SetMaxSegmentU(int n) { _maxSegmentU = n; }
  int GetMaxSegmentV() const { return _maxSegmentV; }
  void SetMaxSegmentV(int n) { _maxSegmentV = n; }

 private:
  int _numberCellsDim0 = 0;
  int _numberCellsDim1 = 0;
  int _numberCellsDim2 = 0;
  int _maxOrder = 0;
  int _maxOrderU = 0;
  int _maxOrderV = 0;
  int _maxSegment = 0;
  int _maxSegmentU = 0;
  int _maxSegmentV = 0;
};

#endif
