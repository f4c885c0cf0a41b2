#ifndef CCONVERTTOPOLOGY_H
#define CCONVERTTOPOLOGY_H

class CSchModusConverter;

// Binds line ends to terminals and buses.
class CConvertTopology
{
public:
    explicit CConvertTopology(CSchModusConverter *converter);
    ~CConvertTopology();

    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertTopology(const CConvertTopology &) = delete;
    CConvertTopology &operator=(const CConvertTopology &) = delete;
};

#endif // CCONVERTTOPOLOGY_H
